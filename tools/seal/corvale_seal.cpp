// corvale-seal: seals a setup-info XML file for one site into the envelope
// text the module server publishes, prints the "DOMAINHASH" of a server URL,
// checks an envelope the way the product opens it, checks a setup info
// before it is published, and hashes package files.
#include <cstdio>
#include <cstring>
#include <ctime>
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/envelope.h"
#include "core/envelope_seal.h"
#include "core/guid_bytes.h"
#include "core/base64.h"
#include "tools/seal/operator_commands.h"
#include "tools/seal/file_sha256.h"
#include "tools/seal/operator_keys.h"
#include "tools/seal/setup_info_check.h"
#include "tools/seal/tool_io.h"

namespace {

using corvale_seal::Fail;
using corvale_seal::ReadInput;
using corvale_seal::WriteOutput;

// Printed by --help, followed by the operator commands' usage, and alone to standard error when no
// argument is given. When a mode, option or exit status changes below, this text has to change
// with it.
const char kUsage[] =
    "Usage:\n"
    "  corvale-seal --guid SITE-GUID [--clear] [--output FILE] SETUPINFO-FILE\n"
    "  corvale-seal --domainhash SERVER-URL\n"
    "  corvale-seal --open --guid SITE-GUID [--output FILE] ENVELOPE-FILE\n"
    "  corvale-seal --check [--guid SITE-GUID [--key KEY-FILE]] [--server SERVER-URL]\n"
    "               [--packages DIR] FILE\n"
    "  corvale-seal --hash FILE...\n"
    "  corvale-seal --help\n"
    "\n"
    "Sealing (the default mode) reads the setup-info XML from SETUPINFO-FILE (\"-\"\n"
    "for standard input) and writes the envelope the module server publishes as\n"
    "file/script/<site id>_setupinfo.xml.enc: an encrypted script block\n"
    "(\"-----BEGIN ENC SCRIPT-----\") and the signature block\n"
    "(\"-----BEGIN SIGNATURE-----\"). The script is encrypted with a key derived\n"
    "from the site GUID text and signed with that GUID, so only pages whose\n"
    "\"SITEGUID\" property is this very text can open it.\n"
    "\n"
    "  --guid SITE-GUID  the site GUID, braced: {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}.\n"
    "                    Spell it exactly as the pages set \"SITEGUID\": the\n"
    "                    encryption key depends on the text, letter case included.\n"
    "  --clear           write a clear (base64 only) script block\n"
    "                    (\"-----BEGIN SCRIPT-----\") instead of an encrypted one;\n"
    "                    it is still signed.\n"
    "  --output FILE     write to FILE instead of standard output.\n"
    "\n"
    "--domainhash prints the server-URL signature that the pages' \"DOMAINHASH\"\n"
    "must hold for SERVER-URL. It depends only on the scheme, host and port:\n"
    "the URL must have a \"/\" after the host (\"https://host:8443/\"); any path\n"
    "after that slash does not change the result.\n"
    "\n"
    "--open checks an envelope as the product does and writes its script\n"
    "(\"-\" reads standard input).\n"
    "\n"
    "--check reads a setup info (an envelope, opened first, when --guid is\n"
    "given) with the product's own parser and lists every module as the client\n"
    "sees it: id, name, type and key, version, must, conditions, packages, hash.\n"
    "It warns about what clients silently read otherwise than it looks: a must\n"
    "value other than \"Y\"/\"N\", an EXE or CAB package without a proper hash,\n"
    "an unknown type word, a Condition type other than \"os\"/\"browser\", a\n"
    "module that applies nowhere, a root without modules, duplicate ids, and\n"
    "(with --server) absolute package URLs on another server.\n"
    "  --server SERVER-URL  the module server's URL as the pages set \"SKELLANURL\".\n"
    "  --packages DIR       hash the package files the URLs name (DIR/<URL path>\n"
    "                       or DIR/<file name>) and compare with the hash.\n"
    "  --key KEY-FILE       verify the envelope's operator signature as a client\n"
    "                       that pins this key does (needs --guid and --server):\n"
    "                       a PEM public or private key, DER, or the base64 text\n"
    "                       of a pinned-key value.\n"
    "An envelope's operator signature is always listed; without --key it is\n"
    "not verified (a warning), and a malformed block is an error.\n"
    "Exit status of --check: 0 clean, 1 warnings only, 3 errors (no XML, an\n"
    "envelope that does not open, an operator signature a pinned client\n"
    "refuses, a package missing or with another digest).\n"
    "\n"
    "--hash prints the SHA-256 of each file as the \"hash\" attribute wants it,\n"
    "\"<hash>  <file>\" as sha256sum does; exit 2 when a file cannot be read.\n"
    "\n"
    "Exit status: 0 done; 1 bad command line; 2 a file could not be read or\n"
    "written; 3 the input cannot be sealed or the URL has no signature;\n"
    "with --open, 14 (no signature or no usable script block), 15 (signature\n"
    "does not match this site GUID) or 16 (the script cannot be decrypted).\n"
    "\n"
    "Examples:\n"
    "  corvale-seal --guid '{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}' setupinfo.xml \\\n"
    "      --output site42_setupinfo.xml.enc\n"
    "  corvale-seal --domainhash https://modules.example.com/\n";

// --check uses 1 for "warnings only": its command line has been read by then.
enum ExitCode { kExitOk = 0, kExitUsage = 1, kExitWarnings = 1, kExitFile = 2, kExitFailed = 3 };

// Maps SealEnvelope's failure codes to messages; any code not listed reads as an encoding failure,
// so call it only with a failing result.
const char* SealFailureText(int code) {
  switch (code) {
    case corvale::kSealEmptyScript: return "the setup-info file is empty";
    case corvale::kSealZeroByte: return "the setup-info file contains a zero byte";
    case corvale::kSealEncryptFailed: return "the script could not be encrypted";
    case corvale::kSealSignFailed: return "the signature could not be computed";
    default: return "the envelope could not be encoded";
  }
}

// Texts for the nonzero results of MakeVerifyURLSignature as PrintDomainHash reports them; any
// code beyond 3 reads as an encoding failure.
const char* UrlFailureText(int code) {
  switch (code) {
    case 1: return "no \"//\" in the URL";
    case 2: return "no \"/\" after the host (write \"https://host/\")";
    case 3: return "key derivation failed";
    default: return "encoding failed";
  }
}

// Filled by ParseOptions. At most one of open, check, hash and domainhash may be set, and with
// none of them the command seals.
struct Options {
  std::string guid;
  std::string output;
  std::string input;
  std::vector<std::string> inputs;  // every file named, in order
  std::string url;
  std::string server;
  std::string packages;
  std::string key;
  bool clear = false;
  bool open = false;
  bool check = false;
  bool hash = false;
  bool domainhash = false;
  bool help = false;
};

// Returns an empty text when the command line is sound, else what is wrong.
std::string ParseOptions(int argc, char** argv, Options* options) {
  // have_input is true exactly when inputs is not empty; the checks below use both.
  bool have_input = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // A value option takes the next argument as is, even one that starts with '-', so "--output
    // --clear" writes to a file named "--clear".
    bool has_value = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      options->help = true;
    } else if (arg == "--clear") {
      options->clear = true;
    } else if (arg == "--open") {
      options->open = true;
    } else if (arg == "--check") {
      options->check = true;
    } else if (arg == "--hash") {
      options->hash = true;
    } else if (arg == "--guid" || arg == "--output" || arg == "--domainhash" || arg == "--server" ||
               arg == "--packages" || arg == "--key") {
      // A value option that ends the command line is the only fault reported for it; a repeated
      // option keeps its last value.
      if (!has_value) return arg + " needs a value";
      std::string value = argv[++i];
      if (arg == "--guid") options->guid = value;
      if (arg == "--output") options->output = value;
      if (arg == "--server") options->server = value;
      if (arg == "--packages") options->packages = value;
      if (arg == "--key") options->key = value;
      if (arg == "--domainhash") {
        options->domainhash = true;
        options->url = value;
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return "unknown option " + arg;
    } else {
      // Everything else, a lone "-" included, is an input file. input keeps the first name; more
      // than one name is refused below unless --hash is given.
      options->inputs.push_back(arg);
      options->input = options->inputs.front();
      have_input = true;
    }
  }
  // From here on, --help overrides every consistency check. A fault met in the loop before --help
  // was read still returns early, with help left false.
  if (options->help) return std::string();
  // The bools add as 0 or 1, so modes counts the mode flags given.
  int modes = options->open + options->check + options->hash + options->domainhash;
  if (modes > 1) return "--open, --check, --hash and --domainhash exclude each other";
  // --hash returns before the input-count check, so it is the one mode that takes several files.
  if (options->hash) {
    if (options->inputs.empty()) return "--hash needs at least one file";
    if (options->clear || !options->guid.empty() || !options->output.empty()) return "--hash takes only files";
    return std::string();
  }
  if (options->inputs.size() > 1) return "more than one input file";
  // These three options belong only to --check, and --key also needs the site and the server,
  // since the signature binds both.
  if ((!options->server.empty() || !options->packages.empty() || !options->key.empty()) && !options->check) {
    return "--server, --packages and --key are for --check";
  }
  if (!options->key.empty() && (options->guid.empty() || options->server.empty())) {
    return "--key needs --guid and --server: the signature binds the site and its module server";
  }
  // --check needs one input but no GUID; a GUID only makes it open the input as an envelope first.
  if (options->check) {
    if (options->clear || !options->output.empty()) return "--check writes no envelope";
    if (!have_input) return "no input file";
    return std::string();
  }
  // --domainhash takes its URL as the option's value, so any input file, --clear or --guid is
  // refused.
  if (options->domainhash) {
    if (options->open || options->clear || have_input || !options->guid.empty()) {
      return "--domainhash takes only the URL";
    }
    return std::string();
  }
  // Reached for sealing and for --open: both need the GUID and exactly one input.
  if (options->open && options->clear) return "--clear is for sealing";
  if (options->guid.empty()) return "--guid is required";
  if (!have_input) return "no input file";
  return std::string();
}

// Prints the signature and a newline to standard output; a failure exits 3 with the text from
// UrlFailureText.
int PrintDomainHash(const Options& options) {
  std::string signature;
  int result = corvale::MakeVerifyURLSignature(options.url, &signature);
  if (result != 0) {
    return Fail(kExitFailed, "no signature for \"" + options.url + "\": " + UrlFailureText(result));
  }
  std::cout << signature << "\n";
  return kExitOk;
}

// bytes serves only to check the GUID's form. SealEnvelope receives the text as typed, whose
// letter case the usage says changes the key.
int Seal(const Options& options) {
  unsigned char bytes[corvale::kGuidByteCount];
  if (!corvale::GuidTextToBytes(options.guid, bytes)) {
    return Fail(kExitUsage, "\"" + options.guid +
                                "\" is not a braced GUID {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}");
  }
  std::string script;
  if (!ReadInput(options.input, &script)) return Fail(kExitFile, "cannot read " + options.input);
  std::string envelope;
  // The third argument chooses encryption; --clear turns it off, and the envelope is still signed.
  int result = corvale::SealEnvelope(script, options.guid, !options.clear, &envelope);
  if (result != corvale::kSealOk) return Fail(kExitFailed, SealFailureText(result));
  if (!WriteOutput(options.output, envelope)) return Fail(kExitFile, "cannot write the envelope");
  return kExitOk;
}

// Unlike the other modes, a failed open exits with the envelope result code itself, which the
// usage documents as 14, 15 or 16.
int Open(const Options& options) {
  std::string envelope;
  if (!ReadInput(options.input, &envelope)) return Fail(kExitFile, "cannot read " + options.input);
  std::string script;
  int result = corvale::OpenEnvelope(envelope, options.guid, &script);
  switch (result) {
    case corvale::kEnvelopeOk: break;
    case corvale::kEnvelopeMissingBlock:
      return Fail(result, "no signature block or no usable script block");
    case corvale::kEnvelopeBadSignature:
      return Fail(result, "the signature does not match this site GUID");
    default:
      return Fail(result, "the script cannot be decrypted");
  }
  if (!WriteOutput(options.output, script)) return Fail(kExitFile, "cannot write the script");
  return kExitOk;
}

// Each file is hashed on its own in the order given. An unreadable one is reported on standard
// error, the rest still print, and the exit is 2 at the end. Output uses sha256sum's two-space
// form.
int PrintHashes(const Options& options) {
  int code = kExitOk;
  for (const std::string& path : options.inputs) {
    std::string hex;
    if (!corvale::FileSha256Hex(path, &hex)) {
      std::cerr << "corvale-seal: cannot read " << path << "\n";
      code = kExitFile;
      continue;
    }
    std::cout << hex << "  " << path << "\n";
  }
  std::cout.flush();
  return code;
}

// The same texts as Open's switch, for Check, which prints the failure on standard output rather
// than failing through Fail.
const char* EnvelopeFailureText(int code) {
  switch (code) {
    case corvale::kEnvelopeMissingBlock: return "no signature block or no usable script block";
    case corvale::kEnvelopeBadSignature: return "the signature does not match this site GUID";
    default: return "the script cannot be decrypted";
  }
}

// The key a client would pin, from a PEM private or public key, a DER
// SubjectPublicKeyInfo, or the base64 text of a pinned-key value; each form
// goes through the key reader, which refuses what is no RSA key.
bool ReadCheckKey(const std::string& content, std::string* der) {
  // Text with a PEM header is passed on unchanged; anything else is wrapped into a PUBLIC KEY PEM
  // block.
  std::string pem = content;
  if (content.find("-----BEGIN") == std::string::npos) {
    std::string text;
    for (char c : content) {
      if (c != ' ' && c != '\r' && c != '\n' && c != '\t') text += c;
    }
    std::string bytes;
    // If the text, with whitespace removed, decodes as base64, the decoded bytes are the DER;
    // otherwise the raw content is taken as DER. Either way it is re-encoded, so a binary DER file
    // and its base64 text give the same PEM.
    if (text.empty() || corvale::Base64Decode(text, &bytes) != 0) bytes = content;
    std::string encoded;
    if (corvale::Base64Encode(bytes.data(), bytes.size(), &encoded) != 0) return false;
    pem = "-----BEGIN PUBLIC KEY-----\n";
    // PEM body lines hold 64 characters, so 300 base64 characters become four lines of 64 and one
    // of 44.
    for (size_t i = 0; i < encoded.size(); i += 64) pem += encoded.substr(i, 64) + "\n";
    pem += "-----END PUBLIC KEY-----\n";
  }
  int bits = 0;
  // PublicKeyDer returns an error text, which is empty when der was filled with an RSA key.
  return corvale_seal::PublicKeyDer(pem, der, &bits).empty();
}

// Exit statuses: 2 when the input or key file cannot be read, 1 for a key file without a key, 3
// for errors, and 1 or 0 from the findings.
int Check(const Options& options) {
  std::string text;
  if (!ReadInput(options.input, &text)) return Fail(kExitFile, "cannot read " + options.input);
  std::string xml = text;
  // With --guid the input is opened as an envelope first and the XML inside is checked. An
  // envelope that does not open ends the check with exit 3 before any listing.
  if (!options.guid.empty()) {
    int result = corvale::OpenEnvelope(text, options.guid, &xml);
    if (result != corvale::kEnvelopeOk) {
      std::cout << "error: the envelope does not open (" << result << "): " << EnvelopeFailureText(result)
                << "\n";
      return kExitFailed;
    }
  }
  corvale::CheckOptions check;
  check.server_url = options.server;
  check.packages_dir = options.packages;
  // The XML is checked whether it came from an envelope or straight from the file; server and
  // packages may be empty.
  corvale::CheckReport report = corvale::CheckSetupInfo(xml, check);
  // The operator signature is checked only for envelopes. key_der stays empty without --key, which
  // the usage says yields a warning rather than a verification.
  if (!options.guid.empty()) {
    std::string key_der;
    if (!options.key.empty()) {
      std::string key_text;
      if (!ReadInput(options.key, &key_text)) return Fail(kExitFile, "cannot read " + options.key);
      if (!ReadCheckKey(key_text, &key_der)) {
        return Fail(kExitUsage, options.key + " holds no RSA public key (PEM, DER or base64 DER)");
      }
    }
    corvale::SignatureVerifier verify = corvale_seal::VerifySha256;
    // The current time in seconds is passed in for the signature check, whose findings join the
    // same report before it is printed.
    corvale::CheckEnvelopeSignature(text, options.guid, xml, options.server, key_der, verify,
                                    static_cast<long long>(std::time(nullptr)), &report);
  }
  std::cout << report.listing;
  if (!report.listing.empty()) std::cout << "\n";
  std::cout << corvale::FormatFindings(report);
  std::cout.flush();
  // Errors outrank warnings: 3, else 1 for warnings only, else 0.
  if (report.HasErrors()) return kExitFailed;
  return report.HasWarnings() ? kExitWarnings : kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
  // Envelopes and scripts pass through standard input and output byte for
  // byte; the Windows runtime would otherwise turn "\n" into "\r\n".
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  // Operator commands are recognised before the ordinary parse and bypass it entirely, --help
  // included.
  if (corvale_seal::IsOperatorCommand(argc, argv)) return corvale_seal::RunOperatorCommand(argc, argv);
  Options options;
  std::string problem = ParseOptions(argc, argv, &options);
  // Help is printed even when problem is set.
  if (options.help) {
    std::cout << kUsage << corvale_seal::kOperatorUsage;
    return kExitOk;
  }
  // With no argument at all, the usage goes to standard error and the exit is 1, not 0.
  if (argc < 2) {
    std::cerr << kUsage;
    return kExitUsage;
  }
  if (!problem.empty()) {
    return Fail(kExitUsage, problem + " (see corvale-seal --help)");
  }
  // ParseOptions lets at most one mode through, so the order here does not matter; with no mode
  // set, the command seals.
  if (options.domainhash) return PrintDomainHash(options);
  if (options.hash) return PrintHashes(options);
  if (options.check) return Check(options);
  if (options.open) return Open(options);
  return Seal(options);
}
