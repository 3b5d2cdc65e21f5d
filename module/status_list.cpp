/*
 * Builds the status document the page receives. WriteStatusList writes the local block, then walks
 * the module chain through next, keeping the modules IsSelected admits and normalising unknown
 * statuses. AppendModule writes each entry, using the caller's reader for the installed version
 * and taking field texts from StatusWord and IdentifyText. The result is flattened to one line.
 * CheckRequiredInputs is a separate gate that composes the missing-property message.
 */
#include "module/status_list.h"

#include "core/module_status_codes.h"
#include "core/module_type.h"
#include "core/text_util.h"

namespace corvale {

namespace {

// Lists the eight statuses StatusWord names; WriteStatusList rewrites any other value to not
// installed.
bool KnownStatus(int status) {
  switch (status) {
    case kStatusInstalled:
    case kStatusNotInstalled:
    case kStatusUpdate:
    case kStatusNewer:
    case kStatusBridgeNotSet:
    case kStatusChecking:
    case kStatusNotRunning:
    case kStatusSelfCheck:
      return true;
    default:
      return false;
  }
}

// A backslash in a JSON string must start an escape; one the site wrote
// ("C:\\Tools") would make the page's parse fail or read another text, so
// it is doubled, as in "identify". (Double quotes are left as they are: the
// bridge then hands the whole text over quoted.)
std::string Backslashed(const std::string& text) { return ReplaceAll(text, "\\", "\\\\"); }

void AppendModule(std::string* out, const ModuleInfo& module, const std::string& installed) {
  // A self-checking module reports its installed version in place of the version the setup info
  // asks for.
  const std::string module_version = module.status == kStatusSelfCheck ? installed : module.version;
  *out += "    {\n";
  *out += "    \"name\":\"" + Backslashed(module.name) + "\",\n";
  *out += "    \"id\":\"" + Backslashed(module.id) + "\",\n";
  *out += std::string("    \"must\":\"") + (module.must ? "true" : "false") + "\",\n";
  *out += "    \"identify\":\"" + IdentifyText(module.clsid) + "\",\n";
  *out += "    \"type\":\"" + ModuleTypeName(module) + "\",\n";
  *out += "    \"url\":\"" + Backslashed(module.cab) + "\",\n";
  *out += "    \"url2\":\"" + Backslashed(module.cab2) + "\",\n";
  *out += "    \"version\":\"" + Backslashed(module_version) + "\",\n";
  *out += "    \"enviroment\":{\n";
  *out += "      \"os\":\"" + Backslashed(module.osVersion + "(" + module.osBit + ")") + "\",\n";
  *out += "      \"browser\":\"" + Backslashed(module.browserVersion + "(" + module.browserBit + ")") + "\",\n";
  *out += "      \"language\":\"" + Backslashed(module.browserLanguage) + "\"\n";
  *out += "    },\n";
  *out += "    \"status\":{\n";
  *out += "      \"version\":\"" + Backslashed(ReplaceAll(installed, ".", ",")) + "\",\n";
  *out += std::string("      \"status\":\"") + StatusWord(module.status) + "\"\n";
  *out += "    }\n";
  *out += "  }";
}

// Removes every LF and CR, including any inside site-supplied texts, so the document ends up on
// one line.
std::string WithoutLineBreaks(const std::string& text) {
  return ReplaceAll(ReplaceAll(text, "\n", ""), "\r", "");
}

}  // namespace

bool CheckRequiredInputs(const SetupInfoRequest& inputs, std::string* message) {
  if (!inputs.server_url.empty() && !inputs.domain_hash.empty() && !inputs.site_id.empty() &&
      !inputs.site_guid.empty() && !inputs.user_agent.empty() && !inputs.platform.empty()) {
    return true;
  }
  // Each empty input that is checked adds its own entry; with only SITEID empty the message is Not
  // Exist Property(  "SITEID" ,  ).
  std::string text = "Not Exist Property( ";
  if (inputs.server_url.empty()) text += " \"SKELLANURL\" , ";
  if (inputs.domain_hash.empty()) text += " \"DOMAINHASH\" , ";
  if (inputs.site_id.empty()) text += " \"SITEID\" , ";
  if (inputs.user_agent.empty()) text += " \"BROWSERUSERAGENT\" , ";
  text += " )";
  *message = text;
  return false;
}

const char* StatusWord(int status) {
  switch (status) {
    case kStatusInstalled:
    // Newer and self-check both read as installed to the page.
    case kStatusNewer:
    case kStatusSelfCheck:
      return "installed";
    case kStatusUpdate:
      return "update";
    case kStatusBridgeNotSet:
      return "pontara not setting...";
    case kStatusChecking:
      return "checking...";
    case kStatusNotRunning:
      return "service not running...";
    default:
      return "not installed";
  }
}

std::string IdentifyText(const std::string& clsid) {
  // Example: "type:KEY" splits into two pieces and yields KEY; "a:b:c", or a text with no colon,
  // is kept whole.
  std::vector<std::string> pieces = SplitText(clsid, ":");
  std::string key = pieces.size() == 2 ? pieces[1] : clsid;
  return ReplaceAll(key, "\\", "\\\\");
}

bool IsSelected(const std::string& selection, const ModuleInfo& module) {
  if (selection == "M") return module.must;
  if (selection == "O") return !module.must;
  // Any selection other than M or O, the empty one included, admits every module.
  return true;
}

std::string WriteStatusList(const std::string& platform_text, const std::string& browser_text,
                            const std::string& user_agent, ModuleInfo* modules, const std::string& selection,
                            const InstalledVersionReader& installed_version) {
  std::string out;
  out += "{\n";
  out += "  \"local\":{\n";
  out += "    \"platform\":\"" + platform_text + "\" ,\n";
  out += "    \"browser\":\"" + browser_text + "\" ,\n";
  out += "    \"useragent\":\"" + user_agent + "\"\n";
  out += "  },\n";
  out += "  \"plugins\":[\n";
  // Only the head's fetch result is checked: nothing-applies on the first module empties the whole
  // array.
  if (modules != NULL && modules->fetchResult != kFetchNothingApplies) {
    bool written = false;
    for (ModuleInfo* module = modules; module != NULL; module = module->next) {
      if (!IsSelected(selection, *module)) continue;
      // The separator goes before each written entry except the first, so skipped modules leave no
      // stray comma.
      if (written) out += ",\n";
      // Writes back into the caller's chain, so later readers also see not installed.
      if (!KnownStatus(module->status)) module->status = kStatusNotInstalled;
      AppendModule(&out, *module, installed_version(*module));
      written = true;
    }
  }
  out += "\n  ]\n";
  out += "}\n";
  return WithoutLineBreaks(out);
}

}  // namespace corvale
