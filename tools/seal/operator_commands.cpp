#include "tools/seal/operator_commands.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>
#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

#include "core/base64.h"
#include "core/envelope.h"
#include "core/envelope_seal.h"
#include "core/guid_bytes.h"
#include "core/operator_signature.h"
#include "tools/seal/operator_keys.h"
#include "tools/seal/tool_io.h"

namespace corvale_seal {

const char kOperatorUsage[] =
    "\n"
    "Operator signatures (for sites whose key client machines pin):\n"
    "  corvale-seal --genkey [--bits N] --output KEY-FILE\n"
    "  corvale-seal --public-key KEY-FILE\n"
    "  corvale-seal --guid SITE-GUID --sign-key KEY-FILE --server SERVER-URL\n"
    "      [--expires YYYY-MM-DDTHH:MM:SSZ | --valid-days N] [--origins \"PREFIX ...\"]\n"
    "      [--clear] [--output FILE] SETUPINFO-FILE\n"
    "  corvale-seal --pin-reg --guid SITE-GUID [--require-site-keys] [--output FILE]\n"
    "      KEY-FILE [NEXT-KEY-FILE]\n"
    "\n"
    "--genkey makes an RSA key pair (3072 bits unless --bits gives 2048 to 4096)\n"
    "and writes the private key to KEY-FILE (PEM, PKCS#1; an existing file is not\n"
    "overwritten); it prints the public key as pinned (base64 DER). Keep the\n"
    "private key off the module server. The Windows build does not make keys.\n"
    "\n"
    "--public-key prints the pinned form of a private or public key PEM file.\n"
    "\n"
    "--sign-key seals SETUPINFO-FILE like the default mode and adds the\n"
    "\"-----BEGIN OPERATOR SIGNATURE-----\" block: an RSA SHA-256 signature over\n"
    "the site GUID, SERVER-URL's prefix (scheme, host and port: the pages'\n"
    "\"SKELLANURL\"), the expiry time (UTC; default 90 days from now), the\n"
    "origins and the script. --origins lists, separated by single blanks, the\n"
    "URL prefixes (\"https://host[:port]/path/\") of the other servers the\n"
    "site's pages name: log, serial and title-image servers.\n"
    "\n"
    "--pin-reg prints a .reg file that pins the keys of SITE-GUID (private or\n"
    "public key PEM files): value SITE-GUID for the first, SITE-GUID.2 for a\n"
    "second while the site moves to a new key. --require-site-keys also sets\n"
    "the RequireSiteKeys policy. The values belong in the 32-bit registry view:\n"
    "reg import FILE /reg:32, or\n"
    "CorvaleSetup.exe /S /SITEKEYS=FILE.\n";

namespace {

enum ExitCode { kExitOk = 0, kExitUsage = 1, kExitFile = 2, kExitFailed = 3 };

const int kDefaultValidDays = 90;

struct Options {
  bool genkey = false;
  bool public_key = false;
  bool pin_reg = false;
  bool require_site_keys = false;
  bool clear = false;
  int bits = corvale::kOperatorKeyDefaultBits;
  std::string sign_key;
  std::string guid;
  std::string server;
  std::string expires;
  std::string origins;
  bool have_origins = false;
  int valid_days = 0;
  std::string output;
  std::vector<std::string> inputs;
};

// A private key file: created new, readable by its owner only.
bool WriteNewSecretFile(const std::string& path, const std::string& content) {
#if defined(_WIN32)
  std::ifstream existing(path.c_str());
  if (existing) return false;
  return WriteOutput(path, content);
#else
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < content.size()) {
    ssize_t wrote = write(fd, content.data() + done, content.size() - done);
    if (wrote <= 0) {
      close(fd);
      return false;
    }
    done += static_cast<size_t>(wrote);
  }
  return close(fd) == 0;
#endif
}

bool ParseNumber(const std::string& text, int* value) {
  if (text.empty() || text.size() > 6) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  *value = std::atoi(text.c_str());
  return true;
}

std::string ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool has_value = i + 1 < argc;
    if (arg == "--genkey") {
      o->genkey = true;
    } else if (arg == "--pin-reg") {
      o->pin_reg = true;
    } else if (arg == "--require-site-keys") {
      o->require_site_keys = true;
    } else if (arg == "--clear") {
      o->clear = true;
    } else if (arg == "--bits" || arg == "--sign-key" || arg == "--guid" || arg == "--server" ||
               arg == "--expires" || arg == "--valid-days" || arg == "--origins" || arg == "--output" ||
               arg == "--public-key") {
      if (!has_value) return arg + " needs a value";
      std::string value = argv[++i];
      if (arg == "--bits" && !ParseNumber(value, &o->bits)) return "--bits takes a number";
      if (arg == "--valid-days" && (!ParseNumber(value, &o->valid_days) || o->valid_days == 0)) {
        return "--valid-days takes a number of days above 0";
      }
      if (arg == "--sign-key") o->sign_key = value;
      if (arg == "--guid") o->guid = value;
      if (arg == "--server") o->server = value;
      if (arg == "--expires") o->expires = value;
      if (arg == "--origins") {
        o->origins = value;
        o->have_origins = true;
      }
      if (arg == "--output") o->output = value;
      if (arg == "--public-key") {
        o->public_key = true;
        o->inputs.push_back(value);
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return "unknown option " + arg;
    } else {
      o->inputs.push_back(arg);
    }
  }
  int modes = o->genkey + o->public_key + o->pin_reg + !o->sign_key.empty();
  if (modes != 1) return "--genkey, --public-key, --pin-reg and --sign-key do not go together";
  if (o->genkey) {
    if (o->output.empty()) return "--genkey needs --output KEY-FILE";
    if (!o->inputs.empty()) return "--genkey takes no input file";
    if (o->bits < corvale::kOperatorKeyMinBits || o->bits > corvale::kOperatorKeyMaxBits) {
      return "--bits must lie between 2048 and 4096";
    }
  } else if (o->public_key) {
    if (o->inputs.size() != 1) return "--public-key takes one key file";
  } else if (o->pin_reg) {
    if (o->guid.empty()) return "--pin-reg needs --guid";
    if (o->inputs.empty()) return "--pin-reg needs at least one key file";
  } else {
    if (o->guid.empty()) return "--guid is required";
    if (o->server.empty()) return "--sign-key needs --server SERVER-URL";
    if (!o->expires.empty() && o->valid_days != 0) return "give --expires or --valid-days, not both";
    if (o->inputs.size() != 1) return "--sign-key takes one setup-info file";
  }
  return std::string();
}

bool IsBracedGuid(const std::string& guid) {
  unsigned char bytes[corvale::kGuidByteCount];
  return corvale::GuidTextToBytes(guid, bytes);
}

// The pinned form of a key file: base64 of its DER SubjectPublicKeyInfo.
int PinnedForm(const std::string& path, std::string* pinned) {
  std::string pem;
  if (!ReadInput(path, &pem)) return Fail(kExitFile, "cannot read " + path);
  std::string der;
  int bits = 0;
  std::string problem = PublicKeyDer(pem, &der, &bits);
  if (!problem.empty()) return Fail(kExitFailed, path + ": " + problem);
  if (bits < corvale::kOperatorKeyMinBits || bits > corvale::kOperatorKeyMaxBits) {
    return Fail(kExitFailed, path + ": an operator key has 2048 to 4096 bits");
  }
  if (corvale::Base64Encode(der.data(), der.size(), pinned) != 0) return Fail(kExitFailed, "encoding failed");
  return kExitOk;
}

int GenerateKeyPair(const Options& o) {
  std::string pem;
  std::string problem = GenerateKey(o.bits, &pem);
  if (!problem.empty()) return Fail(kExitFailed, problem);
  if (!WriteNewSecretFile(o.output, pem)) {
    return Fail(kExitFile, "cannot create " + o.output + " (an existing file is not overwritten)");
  }
  std::string pinned;
  int result = PinnedForm(o.output, &pinned);
  if (result != kExitOk) return result;
  std::cout << pinned << "\n";
  return kExitOk;
}

int PrintPublicKey(const Options& o) {
  std::string pinned;
  int result = PinnedForm(o.inputs[0], &pinned);
  if (result != kExitOk) return result;
  std::cout << pinned << "\n";
  return kExitOk;
}

int PrintPinReg(const Options& o) {
  if (!IsBracedGuid(o.guid)) {
    return Fail(kExitUsage, "\"" + o.guid + "\" is not a braced GUID {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}");
  }
  if (o.inputs.size() > 2) return Fail(kExitUsage, "--pin-reg pins one key, or two while a site moves to a new one");
  // One value per key: "{GUID}" and "{GUID}.2" (a registry editor line of
  // one key stays below the 1024 characters installers read at once).
  std::string values;
  for (size_t i = 0; i < o.inputs.size(); ++i) {
    std::string pinned;
    int result = PinnedForm(o.inputs[i], &pinned);
    if (result != kExitOk) return result;
    values += "\"" + o.guid + (i == 0 ? "" : ".2") + "\"=\"" + pinned + "\"\r\n";
  }
  std::string reg =
      "Windows Registry Editor Version 5.00\r\n"
      "\r\n"
      "; Corvale: pinned operator key(s) of site " + o.guid + ".\r\n"
      "; The product reads the 32-bit registry view: reg import THIS-FILE /reg:32,\r\n"
      "; or CorvaleSetup.exe /S /SITEKEYS=THIS-FILE.\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tovarel\\Corvale\\corvale\\SiteKeys]\r\n" +
      values;
  if (o.require_site_keys) {
    reg += "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tovarel\\Corvale\\corvale]\r\n\"RequireSiteKeys\"=dword:00000001\r\n";
  }
  if (!WriteOutput(o.output, reg)) return Fail(kExitFile, "cannot write the .reg file");
  return kExitOk;
}

int SealAndSign(const Options& o) {
  if (!IsBracedGuid(o.guid)) {
    return Fail(kExitUsage, "\"" + o.guid + "\" is not a braced GUID {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}");
  }
  std::string prefix;
  if (!corvale::ServerUrlPrefix(o.server, &prefix) || !corvale::IsOriginPrefix(prefix)) {
    return Fail(kExitUsage, "--server needs the module server URL with a \"/\" after the host "
                            "(\"https://host[:port]/\")");
  }
  int64_t expires_at = 0;
  if (!o.expires.empty()) {
    if (!corvale::ParseUtcTime(o.expires, &expires_at)) {
      return Fail(kExitUsage, "--expires takes a UTC time YYYY-MM-DDTHH:MM:SSZ");
    }
  } else {
    expires_at = static_cast<int64_t>(std::time(nullptr)) +
                 static_cast<int64_t>(o.valid_days != 0 ? o.valid_days : kDefaultValidDays) * 86400;
  }
  std::string expires_line = std::string(corvale::kExpiresPrefix) + corvale::FormatUtcTime(expires_at);
  std::string origins_line = std::string(corvale::kOriginsPrefix) + o.origins;
  std::vector<std::string> origins;
  if (!corvale::ParseOriginsLine(origins_line, &origins)) {
    return Fail(kExitUsage, "--origins takes URL prefixes \"https://host[:port]/path/\" separated by single blanks");
  }

  std::string key_pem;
  if (!ReadInput(o.sign_key, &key_pem)) return Fail(kExitFile, "cannot read " + o.sign_key);
  std::string public_der;
  int bits = 0;
  std::string problem = PublicKeyDer(key_pem, &public_der, &bits);
  if (!problem.empty()) return Fail(kExitFailed, o.sign_key + ": " + problem);
  if (bits < corvale::kOperatorKeyMinBits || bits > corvale::kOperatorKeyMaxBits) {
    return Fail(kExitFailed, o.sign_key + ": an operator key has 2048 to 4096 bits");
  }

  std::string script;
  if (!ReadInput(o.inputs[0], &script)) return Fail(kExitFile, "cannot read " + o.inputs[0]);
  std::string envelope;
  int sealed = corvale::SealEnvelope(script, o.guid, !o.clear, &envelope);
  if (sealed != corvale::kSealOk) return Fail(kExitFailed, "the setup info cannot be sealed (code " +
                                                               std::to_string(sealed) + ")");
  // Signed over the script exactly as the client opens it.
  std::string opened;
  if (corvale::OpenEnvelope(envelope, o.guid, &opened) != corvale::kEnvelopeOk || opened != script) {
    return Fail(kExitFailed, "the sealed envelope does not open to the setup info");
  }
  std::string message = corvale::BuildSignedSetupInfoMessage(o.guid, prefix, expires_line, origins_line, opened);
  std::string signature;
  problem = SignSha256(key_pem, message, &signature);
  if (!problem.empty()) return Fail(kExitFailed, o.sign_key + ": " + problem);
  if (!VerifySha256(public_der, message, signature)) {
    return Fail(kExitFailed, "the signature just made does not verify");
  }
  envelope += corvale::FormatOperatorSignatureBlock(expires_line, origins_line, signature);
  if (!WriteOutput(o.output, envelope)) return Fail(kExitFile, "cannot write the envelope");
  return kExitOk;
}

}  // namespace

bool PemBody(const std::string& text, const std::string& label, std::string* der) {
  der->clear();
  std::string begin = "-----BEGIN " + label + "-----";
  std::string end = "-----END " + label + "-----";
  std::string::size_type at = text.find(begin);
  if (at == std::string::npos) return false;
  at += begin.size();
  std::string::size_type stop = text.find(end, at);
  if (stop == std::string::npos) return false;
  std::string body;
  for (std::string::size_type i = at; i < stop; ++i) {
    char c = text[i];
    if (c != '\r' && c != '\n' && c != ' ' && c != '\t') body.push_back(c);
  }
  return corvale::Base64Decode(body, der) == 0;
}

bool IsOperatorCommand(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") return false;
  }
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--genkey" || arg == "--public-key" || arg == "--sign-key" || arg == "--pin-reg") return true;
  }
  return false;
}

int RunOperatorCommand(int argc, char** argv) {
  Options options;
  std::string problem = ParseOptions(argc, argv, &options);
  if (!problem.empty()) return Fail(kExitUsage, problem + " (see corvale-seal --help)");
  if (options.genkey) return GenerateKeyPair(options);
  if (options.public_key) return PrintPublicKey(options);
  if (options.pin_reg) return PrintPinReg(options);
  return SealAndSign(options);
}

}  // namespace corvale_seal
