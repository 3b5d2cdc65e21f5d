#include "tools/seal/setup_info_check.h"

#include <map>
#include <sstream>

#include "admin/inf_install_plan.h"
#include "admin/package_name.h"
#include "core/module_info.h"
#include "core/http_url.h"
#include "core/operator_signature.h"
#include "core/module_type.h"
#include "core/setup_info.h"
#include "core/text_util.h"
#include "tools/seal/file_sha256.h"

namespace corvale {

const char kFindNotXml[] = "not-xml";
const char kFindNoModules[] = "no-modules";
const char kFindMust[] = "must";
const char kFindNoHash[] = "no-hash";
const char kFindBadHash[] = "bad-hash";
const char kFindUnknownType[] = "unknown-type";
const char kFindConditionType[] = "condition-type";
const char kFindAppliesNowhere[] = "applies-nowhere";
const char kFindForeignPackage[] = "foreign-package";
const char kFindDuplicateId[] = "duplicate-id";
const char kFindPackageName[] = "package-name";
const char kFindNoPackage[] = "no-package";
const char kFindPackageMissing[] = "package-missing";
const char kFindPackageMismatch[] = "package-mismatch";
const char kFindSignature[] = "operator-signature";
const char kFindSignatureExpiring[] = "signature-expiring";

namespace {

class Findings {
 public:
  explicit Findings(std::vector<CheckFinding>* out) : out_(out) {}
  void Add(CheckLevel level, int module, const char* kind, const std::string& text) {
    CheckFinding finding;
    finding.level = level;
    finding.module = module;
    finding.kind = kind;
    finding.text = text;
    out_->push_back(finding);
  }

 private:
  std::vector<CheckFinding>* out_;
};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

bool IsLowerHexDigest(const std::string& text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// A package URL the downloader takes as a URL of its own rather than a
// path below the module server (JoinServerUrl's rule).
bool IsAbsoluteUrl(const std::string& url) {
  return url.size() >= 4 && EqualsNoCase(url.substr(0, 4), "http");
}

// Scheme, host and port with the slash after them, lower-cased: the part
// of a URL the domain hash binds. Empty when the URL has no such part.
std::string ServerPrefix(const std::string& url) {
  std::string::size_type slashes = url.find("//");
  if (slashes == std::string::npos) return std::string();
  std::string::size_type slash = url.find('/', slashes + 2);
  std::string prefix = slash == std::string::npos ? url + "/" : url.substr(0, slash + 1);
  return ToLowerText(prefix);
}

std::string YesNo(bool value) { return value ? "yes" : "no"; }

// The URL as written, its kind, and with a module server the URL the
// install manager downloads (joined as it joins them).
std::string PackageLine(const std::string& url, const std::string& server) {
  if (url.empty()) return "(none)";
  std::string kind = PackageKind(PackageFileName(url));
  std::string line = url;
  if (!kind.empty()) line += " (" + kind + ")";
  if (IsAbsoluteUrl(url)) {
    line += ", absolute";
  } else if (!server.empty()) {
    line += " -> " + JoinServerUrl(server, url, true);
  }
  return line;
}

void ListModule(int number, const ModuleInfo& module, const std::string& server, std::ostringstream* out) {
  *out << "module " << number << ": " << module.id << "\n"
       << "  name:     " << module.name << "\n"
       << "  type:     " << ModuleTypeName(module) << "\n"
       << "  key:      " << ModuleKey(module) << "\n"
       << "  version:  " << module.version << (module.forced ? " (FileVersion, \";[F]\")" : "") << "\n"
       << "  must:     " << YesNo(module.must) << "\n"
       << "  os:       version " << Quoted(module.osVersion) << ", bit " << Quoted(module.osBit) << "\n"
       << "  browser:  version " << Quoted(module.browserVersion) << ", bit " << Quoted(module.browserBit)
       << ", language " << Quoted(module.browserLanguage) << "\n"
       << "  package:  " << PackageLine(module.cab, server) << "\n"
       << "  backup:   " << PackageLine(module.cab2, server) << "\n"
       << "  hash:     " << (module.hash.empty() ? "(none)" : module.hash) << "\n";
  if (!module.option.empty()) *out << "  option:   " << module.option << "\n";
  if (!module.helpurl.empty()) *out << "  helpurl:  " << module.helpurl << "\n";
}

void CheckMust(int number, const SetupInfoReading::Module& seen, Findings* findings) {
  const std::string& must = seen.must;
  if (must == "Y" || must == "N" || must == "n" || must.empty()) return;
  findings->Add(kCheckWarning, number, kFindMust,
                "must " + Quoted(must) + " is read as optional: only exactly \"Y\" makes a module mandatory");
}

void CheckType(int number, const ModuleInfo& module, Findings* findings) {
  if (module.clsid.empty()) {
    findings->Add(kCheckWarning, number, kFindUnknownType,
                  "the clsid is empty: the module is never found installed");
    return;
  }
  if (ModuleTypeOf(module) != kUnknownModule) return;
  std::string word = module.clsid.substr(0, module.clsid.find(':'));
  findings->Add(kCheckWarning, number, kFindUnknownType,
                "type word " + Quoted(word) +
                    " is none of ACTIVEX, NPAPI, PONTARA, APPLICATION, APPLICATION2: the module is never found "
                    "installed");
}

void CheckConditions(int number, const ModuleInfo& module, const SetupInfoReading::Module& seen,
                     Findings* findings) {
  bool has_os = false;
  bool has_browser = false;
  for (const std::string& type : seen.condition_types) {
    if (type == "os") {
      has_os = true;
    } else if (type == "browser") {
      has_browser = true;
    } else {
      findings->Add(kCheckWarning, number, kFindConditionType,
                    "Condition type " + Quoted(type) + " is ignored (only \"os\" and \"browser\" count)");
    }
  }
  if (seen.condition_types.empty()) {
    findings->Add(kCheckWarning, number, kFindAppliesNowhere, "no Condition: the module applies nowhere");
    return;
  }
  if (!has_os) {
    findings->Add(kCheckWarning, number, kFindAppliesNowhere, "no \"os\" Condition: the module applies nowhere");
  } else {
    if (module.osBit.empty()) {
      findings->Add(kCheckWarning, number, kFindAppliesNowhere,
                    "the os bit list is empty: the module applies nowhere");
    }
    if (module.osVersion.empty()) {
      findings->Add(kCheckWarning, number, kFindAppliesNowhere,
                    "the os version list is empty: the module applies nowhere");
    }
  }
  if (!has_browser) {
    findings->Add(kCheckWarning, number, kFindAppliesNowhere,
                  "no \"browser\" Condition: the module applies nowhere");
  } else {
    if (module.browserVersion.empty()) {
      findings->Add(kCheckWarning, number, kFindAppliesNowhere,
                    "the browser version list is empty: the module applies nowhere");
    }
    if (module.browserBit.empty()) {
      findings->Add(kCheckWarning, number, kFindAppliesNowhere,
                    "the browser bit list is empty: the module applies only to pages whose platform is not "
                    "a Windows one");
    }
  }
}

void CheckPackageUrls(int number, const ModuleInfo& module, const CheckOptions& options, Findings* findings) {
  if (module.cab.empty() && module.cab2.empty()) {
    findings->Add(kCheckWarning, number, kFindNoPackage, "no package URL (cab, cab2): it can never be installed");
    return;
  }
  bool runs = false;
  const struct {
    const char* attribute;
    const std::string* url;
  } urls[] = {{"cab", &module.cab}, {"cab2", &module.cab2}};
  const std::string server = ServerPrefix(options.server_url);
  for (const auto& entry : urls) {
    const std::string& url = *entry.url;
    if (url.empty()) continue;
    std::string name = PackageFileName(url);
    if (name.empty()) {
      findings->Add(kCheckWarning, number, kFindPackageName,
                    std::string(entry.attribute) + " " + Quoted(url) +
                        " does not end in a plain file name: the download is never saved");
    }
    std::string kind = PackageKind(name);
    if (kind == "EXE" || kind == "CAB") runs = true;
    if (IsAbsoluteUrl(url) && !server.empty() && ServerPrefix(url) != server) {
      findings->Add(kCheckWarning, number, kFindForeignPackage,
                    std::string(entry.attribute) + " " + Quoted(url) + " is on another server than the module server " +
                        server);
    }
  }
  if (!runs) return;
  if (module.hash.empty()) {
    findings->Add(kCheckWarning, number, kFindNoHash,
                  "an EXE or CAB package without a hash always fails verification");
  } else if (!IsLowerHexDigest(module.hash)) {
    findings->Add(kCheckWarning, number, kFindBadHash,
                  "hash " + Quoted(module.hash) +
                      " is not 64 lowercase hexadecimal digits: the package always fails verification");
  }
}

void CheckPackageFiles(int number, const ModuleInfo& module, const std::string& folder, Findings* findings) {
  const struct {
    const char* attribute;
    const std::string* url;
    CheckLevel missing_level;
  } urls[] = {{"cab", &module.cab, kCheckError}, {"cab2", &module.cab2, kCheckWarning}};
  for (const auto& entry : urls) {
    const std::string& url = *entry.url;
    if (url.empty()) continue;
    std::vector<std::string> candidates = PackageCandidates(url, folder);
    std::string found;
    std::string digest;
    for (const std::string& path : candidates) {
      if (FileSha256Hex(path, &digest)) {
        found = path;
        break;
      }
    }
    if (found.empty()) {
      findings->Add(entry.missing_level, number, kFindPackageMissing,
                    std::string(entry.attribute) + " " + Quoted(url) + ": no such file in " + folder);
      continue;
    }
    if (digest != module.hash) {
      findings->Add(kCheckError, number, kFindPackageMismatch,
                    found + " has SHA-256 " + digest + ", the hash attribute says " +
                        (module.hash.empty() ? std::string("nothing") : module.hash));
    }
  }
}

}  // namespace

bool CheckReport::HasErrors() const {
  for (const CheckFinding& finding : findings) {
    if (finding.level == kCheckError) return true;
  }
  return false;
}

bool CheckReport::HasWarnings() const {
  for (const CheckFinding& finding : findings) {
    if (finding.level == kCheckWarning) return true;
  }
  return false;
}

std::vector<std::string> PackageCandidates(const std::string& url, const std::string& folder) {
  std::vector<std::string> paths;
  std::string name = PackageFileName(url);
  if (name.empty()) return paths;
  std::string base = folder;
  if (!base.empty() && base.back() != '/' && base.back() != '\\') base += "/";
  if (!IsAbsoluteUrl(url)) {
    std::string path = url.substr(0, url.find_first_of("?#"));
    while (!path.empty() && path[0] == '/') path.erase(0, 1);
    bool plain = true;
    for (const std::string& segment : SplitText(path, "/")) plain = plain && IsPlainFileName(segment);
    if (plain && path != name) paths.push_back(base + path);
  }
  paths.push_back(base + name);
  return paths;
}

CheckReport CheckSetupInfo(const std::string& xml, const CheckOptions& options) {
  CheckReport report;
  Findings findings(&report.findings);
  SetupInfoReading reading;
  ModuleChain chain = ParseSetupInfo(xml, &reading);
  if (!reading.has_root) {
    findings.Add(kCheckError, 0, kFindNotXml, "no XML element: the client reports a setup-info error");
    return report;
  }
  if (!chain) {
    findings.Add(kCheckWarning, 0, kFindNoModules,
                 "the root element has no Module child: the client lists nothing and reports a setup-info error");
    return report;
  }
  std::ostringstream listing;
  std::map<std::string, int> ids;
  int number = 0;
  for (const ModuleInfo* module = chain.get(); module != nullptr; module = module->next) {
    ++number;
    const SetupInfoReading::Module& seen = reading.modules[number - 1];
    if (number > 1) listing << "\n";
    ListModule(number, *module, options.server_url, &listing);
    CheckMust(number, seen, &findings);
    CheckType(number, *module, &findings);
    CheckConditions(number, *module, seen, &findings);
    CheckPackageUrls(number, *module, options, &findings);
    auto earlier = ids.find(module->id);
    if (earlier != ids.end()) {
      findings.Add(kCheckWarning, number, kFindDuplicateId,
                   "id " + Quoted(module->id) + " is also the id of module " + std::to_string(earlier->second) +
                       ": pages cannot tell the two apart in the status list");
    } else {
      ids[module->id] = number;
    }
    if (!options.packages_dir.empty()) CheckPackageFiles(number, *module, options.packages_dir, &findings);
  }
  report.modules = number;
  report.listing = listing.str();
  return report;
}

void CheckEnvelopeSignature(const std::string& envelope, const std::string& site_guid, const std::string& script,
                            const std::string& server_url, const std::string& key_der, SignatureVerifier verify,
                            long long now, CheckReport* report) {
  Findings findings(&report->findings);
  OperatorSignature signature;
  const int read = ReadOperatorSignature(envelope, &signature);
  std::string line = "operator signature: ";
  if (read == kOperatorSignatureAbsent) {
    line += "none";
  } else if (read != kOperatorSignatureRead) {
    line += "malformed";
  } else {
    line += FormatUtcTime(signature.expires_at) + ", " + signature.origins_line;
  }
  if (key_der.empty()) {
    if (read == kOperatorSignatureRead) {
      findings.Add(kCheckWarning, 0, kFindSignature, "the operator signature was not verified (give --key and --server)");
    } else if (read != kOperatorSignatureAbsent) {
      findings.Add(kCheckError, 0, kFindSignature,
                   "the operator signature block is malformed: clients that pin this site's key refuse it");
    }
    report->listing = line + "\n\n" + report->listing;
    return;
  }
  SitePins pins;
  pins.pinned = true;
  pins.keys.push_back(key_der);
  SiteTrust trust = BeginSiteTrust(pins, server_url);
  CheckOperatorSignature(envelope, site_guid, script, pins, now, verify, &trust);
  if (trust.result != kSiteTrustVerified) {
    findings.Add(kCheckError, 0, kFindSignature,
                 std::string("clients that pin this key refuse the envelope: ") + SiteTrustText(trust.result));
    line += " (refused)";
  } else {
    line += " (verified)";
    if (trust.expires_at - now < kSignatureExpiryWarning) {
      findings.Add(kCheckWarning, 0, kFindSignatureExpiring,
                   "the operator signature expires at " + FormatUtcTime(trust.expires_at) +
                       ": sign again before then, or pinned clients refuse the site");
    }
  }
  report->listing = line + "\n\n" + report->listing;
}

std::string FormatFindings(const CheckReport& report) {
  std::ostringstream out;
  int warnings = 0;
  int errors = 0;
  for (const CheckFinding& finding : report.findings) {
    out << (finding.level == kCheckError ? "error" : "warning") << ": ";
    if (finding.module > 0) out << "module " << finding.module << ": ";
    out << finding.text << " [" << finding.kind << "]\n";
    (finding.level == kCheckError ? errors : warnings) += 1;
  }
  out << report.modules << (report.modules == 1 ? " module, " : " modules, ") << warnings
      << (warnings == 1 ? " warning, " : " warnings, ") << errors << (errors == 1 ? " error" : " errors") << "\n";
  return out.str();
}

}  // namespace corvale
