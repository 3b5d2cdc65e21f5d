/*
 * RepairOrRemoveModule picks a repair or a removal by module type and returns 0 on success and
 * nonzero otherwise. Types with no action for the mode return 0, and an unknown type returns 1.
 * Each action starts from ModuleKey. For ActiveX it is a class ID whose InprocServer32 path is
 * read. For NPAPI it is a MIME type matched against plugin files. For the other types the
 * condition evaluator, the bridge list or service control interprets it. Repairs rewrite registry
 * entries or start a program or service; removals delete registry entries and files.
 */
#include "admin/win/module_repair.h"

#include <windows.h>

#include <vector>

#include "admin/bridge_list.h"
#include "admin/win/control_registration.h"
#include "admin/win/setup_program.h"
#include "core/module_type.h"
#include "core/text_util.h"
#include "core/win/module_locator.h"
#include "core/win/process_list.h"
#include "core/win/registry.h"
#include "core/win/registry_condition.h"
#include "core/win/service_control.h"
#include "core/win/version_resource.h"
#include "core/win/local_file.h"
#include "core/win/wide_text.h"

namespace corvale {

namespace {

const char kDistributionUnits[] = "SOFTWARE\\Microsoft\\Code Store Database\\Distribution Units\\";
const char kExtSettings[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Ext\\Settings\\";
const char kExtStats[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Ext\\Stats\\";
const char kMozillaPlugins[] = "Software\\MozillaPlugins";
const char kPontaraCorvale[] = "Software\\Tovarel\\Pontara\\corvale";
// This caps the wait for a started program, and a timeout still counts as repaired.
const int kProgramWaitSeconds = 300;

std::string ControlPath(const std::string& clsid) {
  // The control file's path is the default value of the class ID's InprocServer32 key.
  return RegReadString(HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\InprocServer32", "", 0);
}

// Internet Explorer treats the control as one it downloaded itself, enabled
// and allowed on every site.
int RepairActiveX(const ModuleInfo& module) {
  const std::string clsid = ModuleKey(module);
  const std::string path = ControlPath(clsid);
  // The version comes from the file itself, so a missing file leaves InstalledVersion empty
  // instead of failing the repair.
  const std::string version = LocalFileExists(path) ? ReadVersionResource(path, kFileVersionItem) : std::string();
  const std::string unit = kDistributionUnits + clsid;
  RegWriteDword(unit, "SystemComponent", 0, 0);
  RegWriteString(HKEY_LOCAL_MACHINE, unit, "Installer", "MSICD", 0);
  if (!path.empty()) RegWriteString(HKEY_LOCAL_MACHINE, unit + "\\Contains\\Files", path, "", 0);
  // CODEBASE records the module's cab value as the control's download source.
  RegWriteString(HKEY_LOCAL_MACHINE, unit + "\\DownloadInformation", "CODEBASE", module.cab, 0);
  RegWriteString(HKEY_LOCAL_MACHINE, unit + "\\InstalledVersion", "", version, 0);
  // Deleting the user's Ext\Settings entry clears per-user state for the control. The wildcard key
  // under Ext\Stats is what allows every site.
  RegDeleteTree(HKEY_CURRENT_USER, kExtSettings + clsid, 0);
  RegWriteString(HKEY_CURRENT_USER, kExtStats + clsid + "\\iexplore\\AllowedDomains\\*", "", "", 0);
  // Always 0: no write result is consulted.
  return 0;
}

// The control's registration goes first so that nothing is left pointing
// at a file that is gone; a file that stays is a failed removal.
int RemoveActiveX(const ModuleInfo& module) {
  const std::string path = ControlPath(ModuleKey(module));
  // With no file there is nothing left to remove, which counts as success.
  if (!LocalFileExists(path)) return 0;
  std::wstring wide = ToWide(path);
  UnregisterControl(wide);
  // Clearing attributes such as read-only lets DeleteFileW remove the file.
  SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
  return DeleteFileW(wide.c_str()) ? 0 : 1;
}

int RemoveNpapi(const ModuleInfo& module) {
  const std::string mime = ModuleKey(module);
  // Both the per-user and the machine plugin keys are searched, and every matching entry is
  // removed, not only the first.
  const HKEY roots[] = {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};
  int result = 0;
  for (HKEY root : roots) {
    for (const std::string& name : RegEnumSubkeys(root, kMozillaPlugins, 0)) {
      const std::string key = std::string(kMozillaPlugins) + "\\" + name;
      const std::string path = RegReadString(root, key, "Path", 0);
      // An entry without a Path has no file to read types from, so it is skipped.
      if (path.empty()) continue;
      bool match = false;
      // The file's MIME type resource is split on '|'. For example, "a/x|a/y" gives two types, and
      // any exact match marks the entry.
      for (const std::string& type : SplitText(ReadVersionResource(path, kMimeTypeItem), "|")) {
        if (type == mime) match = true;
      }
      if (!match) continue;
      RegDeleteTree(root, key, 0);
      // The registry key goes even if the file cannot be deleted. A failed delete counts only when
      // the file still exists, so a file already gone is no error.
      if (!DeleteFileW(ToWide(path).c_str()) && LocalFileExists(path)) result = 1;
    }
  }
  return result;
}

int RepairPontara(const ModuleInfo& module) {
  const std::string key = ModuleKey(module);
  const std::string name = BridgeListName(key);
  const std::string path = PontaraRegisteredPath(key);
  // Both checks come before any write, so a failed check leaves the registry untouched.
  if (name.empty() || !LocalFileExists(path)) return 1;
  const std::string list = RegReadString(HKEY_LOCAL_MACHINE, kPontaraCorvale, "", 0);
  // The key's default value holds the bridge name list. It is rebuilt with the flag set here and
  // cleared in RemovePontara, before the per-name value is written.
  if (RegWriteString(HKEY_LOCAL_MACHINE, kPontaraCorvale, "", RebuildBridgeList(list, name, true), 0) != 0) return 1;
  // After the path the file's product version, which tells a later look at
  // the registration which build was registered.
  const std::string value = path + "|" + ReadVersionResource(path, kProductVersionItem);
  return RegWriteString(HKEY_LOCAL_MACHINE, kPontaraCorvale, name, value, 0) == 0 ? 0 : 1;
}

int RemovePontara(const ModuleInfo& module) {
  const std::string name = BridgeListName(ModuleKey(module));
  if (name.empty()) return 1;
  const std::string list = RegReadString(HKEY_LOCAL_MACHINE, kPontaraCorvale, "", 0);
  if (RegWriteString(HKEY_LOCAL_MACHINE, kPontaraCorvale, "", RebuildBridgeList(list, name, false), 0) != 0) return 1;
  // This deletion's result is ignored, so removal succeeds once the list has been rewritten.
  RegDeleteValue(kPontaraCorvale, name, 0);
  return 0;
}

int RepairApplication2(const ModuleInfo& module, const std::string& user_agent) {
  ConditionOutcome located = EvaluateCondition(ModuleKey(module), module.osBit);
  // An empty result means the condition found no program, which fails the repair with 1.
  if (located.result.empty()) return 1;
  const std::string& op = located.appliedOperator;
  // RCN, FCN and any operator not three characters long return success without starting anything.
  if (op == "RCN" || op == "FCN" || op.size() != 3) return 0;
  // Started elevated: only a file on a local disk, never one a share serves.
  if (!LocalFileExists(located.result)) return 1;
  // A program that is already running is not started a second time.
  if (IsProcessRunning(located.result)) return 0;
  SetupProgramRun run;
  run.program = ToWide(located.result);
  run.module_name = module.name;
  run.user_agent = user_agent;
  run.wait_seconds = kProgramWaitSeconds;
  int started = RunSetupProgram(run);
  // A failed run returns 2, which keeps it apart from the 1 of a failed lookup.
  return started == kSetupProgramOk || started == kSetupProgramTimedOut ? 0 : 2;
}

}  // namespace

int RepairOrRemoveModule(const ModuleInfo& module, int mode, const std::string& user_agent) {
  const bool repair = mode == kModeRepair;
  // The module type decides the action, and mode only chooses repair or removal within that type.
  switch (ModuleTypeOf(module)) {
    case kActiveXModule:
      return repair ? RepairActiveX(module) : RemoveActiveX(module);
    case kNpapiModule:
      return repair ? 0 : RemoveNpapi(module);
    case kApplicationModule:
      // An application module's repair returns StartServiceAndWait's result unchanged.
      return repair ? StartServiceAndWait(ModuleKey(module), true) : 0;
    case kPontaraModule:
      return repair ? RepairPontara(module) : RemovePontara(module);
    case kApplication2Module:
      return repair ? RepairApplication2(module, user_agent) : 0;
    default:
      return 1;
  }
}

}  // namespace corvale
