// The three status-list exports: the page learns which of the site's
// modules are installed on this machine, and in which state.
#include <windows.h>

#include <cstdio>

#include "core/browser_detect.h"
#include "core/os_names.h"
#include "core/win/lookup_session.h"
#include "core/win/module_locator.h"
#include "core/win/os_info.h"
#include "core/win/setup_info_fetch.h"
#include "core/win/service_control.h"
#include "core/win/version_resource.h"
#include "module/module_api.h"
#include "module/out_buffer.h"
#include "module/property_store.h"
#include "module/status_list.h"
#include "module/win/library_environment.h"
#include "module/win/report_error.h"

namespace corvale {

namespace {

// Copies seven properties into the request without checking them; RunStatusList checks them
// afterwards with CheckRequiredInputs.
SetupInfoRequest ReadInputs() {
  PropertyStore& store = PropertyStore::Instance();
  SetupInfoRequest inputs;
  inputs.server_url = store.Get("SKELLANURL");
  inputs.setup_info_path = store.Get("SETUPINFOPATH");
  inputs.domain_hash = store.Get("DOMAINHASH");
  inputs.site_id = store.Get("SITEID");
  inputs.site_guid = store.Get("SITEGUID");
  inputs.user_agent = store.Get("BROWSERUSERAGENT");
  inputs.platform = store.Get("BROWSERPLATFORM");
  return inputs;
}

std::string PlatformText() {
  OsInfo os;
  GetOsInfo(&os);
  char text[256] = {0};
  // Built as the OS name, a blank, the version's name, then the bit count in parentheses; snprintf
  // cuts the text at 255 characters.
  std::snprintf(text, sizeof(text), "%s %s(%d)", os.name.c_str(), OsVersionToName(os.version).c_str(), os.bits);
  return text;
}

std::string BrowserText(const std::string& user_agent, const std::string& platform) {
  BrowserInfo browser;
  DetectBrowser(user_agent, platform, &browser);
  // The name followed by the version in square brackets; for example, chrome and 120.0 give
  // "chrome[120.0]".
  return browser.name + "[" + browser.version + "]";
}

std::string InstalledVersion(const ModuleInfo& module) {
  // WriteStatusList calls this for each module; only the version field of the located module is
  // used.
  return LocateInstalledModule(module, kProductVersionItem).version;
}

}  // namespace

// 0 with the document in `output`; -2 without a module list; the
// retrieval's outcome code (-6 to -9) when fetching or decoding failed.
int GetPluginStatusList(const SetupInfoRequest& inputs, std::string* output) {
  // Statuses and the versions the list shows both look services up; the
  // registry, files and processes are asked once per list.
  ServiceLookupSession services;
  LookupSession lookups;
  ModuleChain modules = FetchSetupInfo(inputs);
  // A null chain means there is no module list at all. It returns -2 before any field is read.
  if (!modules) return -2;
  int outcome = modules->fetchResult;
  // Only these four fetch outcomes abort. Any other fetchResult still produces a document.
  if (outcome == kFetchServerMismatch || outcome == kFetchDownloadFailed || outcome == kFetchEnvelopeFailed ||
      outcome == kFetchNoModule) {
    return outcome;
  }
  *output = WriteStatusList(PlatformText(), BrowserText(inputs.user_agent, inputs.platform), inputs.user_agent,
                            modules.get(), PropertyStore::Instance().Get("GETAPPSELECT"), InstalledVersion);
  return 0;
}

namespace {

// Shared body of the three exports, which differ only in the selection letter.
int RunStatusList(const char* selection, char** buffer, int* length) {
  try {
    UseLibraryEnvironment();
    // This must come before GetPluginStatusList, which reads GETAPPSELECT from the store rather
    // than from its arguments.
    PropertyStore::Instance().Set("GETAPPSELECT", selection);
    SetupInfoRequest inputs = ReadInputs();
    std::string missing;
    if (!CheckRequiredInputs(inputs, &missing)) {
      return ReportError(kStatusListMissingProperty, "[%d] : GetAppsStatusList : %s", kStatusListMissingProperty,
                         missing.c_str());
    }
    std::string document;
    int result = GetPluginStatusList(inputs, &document);
    if (result != 0) {
      // The report lists all seven inputs the fetch was given, alongside its result code.
      return ReportError(kStatusListBuildFailed,
                         "[%d] - ErrCode[%d] : GetAppsStatusList : GetPluginStatusList( \"%s\" , \"%s\" , \"%s\" , "
                         "\"%s\" , \"%s\" , \"%s\" , \"%s\" ) Failed",
                         kStatusListBuildFailed, result, inputs.server_url.c_str(), inputs.setup_info_path.c_str(),
                         inputs.domain_hash.c_str(), inputs.site_id.c_str(), inputs.site_guid.c_str(),
                         inputs.user_agent.c_str(), inputs.platform.c_str());
    }
    result = HandOutText(document, buffer, length);
    // A nonzero HandOutText result is reported together with that result; success returns
    // kModuleOk.
    if (result != 0) {
      return ReportError(kStatusListNotHandedOut, "[%d] : GetAppsStatusList : %d = MemAlloc Failed",
                         kStatusListNotHandedOut, result);
    }
    return kModuleOk;
  } catch (...) {
    // Any exception is reported as a hand-out failure, with -2 standing in for a HandOutText
    // result.
    return ReportError(kStatusListNotHandedOut, "[%d] : GetAppsStatusList : %d = MemAlloc Failed",
                       kStatusListNotHandedOut, -2);
  }
}

}  // namespace
}  // namespace corvale

// Selection "A"; the Must and Option variants below pass "M" and "O".
extern "C" int CORVALE_CALL GetAppsStatusList(char** buffer, int* length) {
  return corvale::RunStatusList("A", buffer, length);
}

extern "C" int CORVALE_CALL GetMustAppsStatusList(char** buffer, int* length) {
  return corvale::RunStatusList("M", buffer, length);
}

extern "C" int CORVALE_CALL GetOptionAppsStatusList(char** buffer, int* length) {
  return corvale::RunStatusList("O", buffer, length);
}
