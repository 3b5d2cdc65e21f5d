/*
 * Turns a located module file and its version comparison into a status code. An installed, newer
 * or self-check verdict is then refined by the module's type: whether the service is running, the
 * process condition, the browser add-on settings or the bridge registration. NextApplicableModule
 * walks a chain of module records, dropping those that do not apply to the environment and
 * evaluating the first one that does.
 */
#include "core/win/module_status.h"

#include <windows.h>

#include <vector>

#include "core/applicability.h"
#include "core/module_type.h"
#include "core/text_util.h"
#include "core/version_compare.h"
#include "core/win/module_locator.h"
#include "core/win/registry.h"
#include "core/win/registry_condition.h"
#include "core/win/service_control.h"
#include "core/win/version_resource.h"

namespace corvale {

namespace {

const char kExtStatsKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Ext\\Stats\\";
const char kExtSettingsKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Ext\\Settings\\";
const char kPontaraCorvaleKey[] = "Software\\Tovarel\\Pontara\\corvale";
const char kListMarker[] = "list:";

}  // namespace

int InternetExplorerAddOnStatus(const std::string& class_id, int status) {
  const bool allowed =
      RegKeyExists(HKEY_CURRENT_USER, kExtStatsKey + class_id + "\\iexplore\\AllowedDomains\\*", 0, false);
  const std::string settings = kExtSettingsKey + class_id;
  bool disabled = false;
  if (RegKeyExists(HKEY_CURRENT_USER, settings, 0, false)) {
    int flags = RegReadDword(HKEY_CURRENT_USER, settings, "Flags", 0);
    // A Flags value of -1 is what a failed read gives, so only a value actually read with bit 0
    // set counts as disabled.
    disabled = flags != -1 && (flags & 1) != 0;
  }
  // Without an AllowedDomains "*" entry the control is reported as not allowed, combined with
  // disabled when that is also set; only an allowed and enabled control keeps the incoming status.
  if (allowed) return disabled ? kStatusAddOnDisabled : status;
  return disabled ? kStatusAddOnDisabledNotAllowed : kStatusAddOnNotAllowed;
}

int PontaraRegistrationStatus(const std::string& key, const std::string& located_path, int status) {
  std::vector<std::string> pieces = SplitText(key, ";");
  // Keys of the "corvale;..." form need no registration check. Otherwise the module name is the
  // second of two pieces or the third of three; a one-piece key has no name and counts as not
  // registered.
  if (!pieces.empty() && pieces[0] == "corvale") return status;
  std::string module_name;
  if (pieces.size() == 2) module_name = pieces[1];
  if (pieces.size() == 3) module_name = pieces[2];
  if (module_name.empty()) return kStatusBridgeNotSet;

  // The default value must contain "list:"; with the marker removed it is a comma list, so
  // "list:a,b" gives a and b. Each entry naming the module (case ignored) has its own value read,
  // and that value's first '|' part must equal the located path, also ignoring case.
  std::string list = RegReadString(HKEY_LOCAL_MACHINE, kPontaraCorvaleKey, "", 0);
  if (list.find(kListMarker) == std::string::npos) return kStatusBridgeNotSet;
  std::vector<std::string> entries = SplitText(ReplaceAll(list, kListMarker, ""), ",");
  const std::string wanted = ToUpperText(module_name);
  const std::string located = ToUpperText(located_path);
  for (const std::string& entry : entries) {
    if (ToUpperText(entry) != wanted) continue;
    std::vector<std::string> parts = SplitText(RegReadString(HKEY_LOCAL_MACHINE, kPontaraCorvaleKey, entry, 0), "|");
    if ((parts.size() == 1 || parts.size() == 2) && ToUpperText(parts[0]) == located) return status;
  }
  return kStatusBridgeNotSet;
}

int EvaluateModuleStatus(const ModuleInfo& module) {
  LocatedFile located = LocateInstalledModule(module, kProductVersionItem);
  if (!located.found) return kStatusNotInstalled;
  int status = CompareVersion(located.version, module.version);
  // Not-installed, older and any other verdicts are returned as they are; only the verdicts that
  // mean a usable file go on to the type checks.
  if (status != kStatusInstalled && status != kStatusNewer && status != kStatusSelfCheck) return status;

  const std::string key = ModuleKey(module);
  switch (ModuleTypeOf(module)) {
    case kApplicationModule:
      return IsServiceRunning(key) ? status : kStatusNotRunning;
    case kApplication2Module:
      return CheckProcessCondition(key, status, module.osBit);
    case kActiveXModule:
      return InternetExplorerAddOnStatus(key, status);
    case kPontaraModule:
      return PontaraRegistrationStatus(key, located.path, status);
    default:
      return status;
  }
}

ModuleChain NextApplicableModule(ModuleChain* rest, const EnvironmentInfo& env) {
  // Every record is owned by `rest` or `current` at each moment.
  while (*rest) {
    // Detaching in this order hands the tail to rest before next is cleared; a current record that
    // does not apply is freed when the loop goes round.
    ModuleChain current(rest->release());
    rest->reset(current->next);
    current->next = NULL;
    if (!IsModuleApplicable(env, *current)) continue;
    current->status = EvaluateModuleStatus(*current);
    return current;
  }
  return ModuleChain();
}

}  // namespace corvale
