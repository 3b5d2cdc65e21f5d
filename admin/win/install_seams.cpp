/*
 * Passes each seam straight through to module installation, working-folder handling or the setup
 * log sender. Only the log manager gets extra handling: NewLogManager allocates with nothrow, so a
 * failed allocation gives null, and the initialize and trust calls then do nothing.
 */
#include "admin/win/install_seams.h"

#include <new>

#include "admin/parameter_map.h"
#include "admin/win/setup_log.h"

namespace corvale {

int InstallPackage(const ModuleInfo* module, const std::wstring& working_folder, const ParameterMap& parameters,
                   InstallReporter* reporter) {
  return InstallModule(module, working_folder, parameters, reporter);
}

int UninstallPackage(const ModuleInfo* module, const ParameterMap& parameters, InstallReporter* reporter) {
  return UninstallModule(module, parameters, reporter);
}

std::wstring MakeWorkingFolder() { return CreateWorkingFolder(); }

void RemoveWorkingFolder(const std::wstring& folder) { DeleteWorkingFolder(folder); }

// Only the window is set here; the parameter fields are filled later by InitializeLogManager.
CLogManager* NewLogManager(HWND window) {
  CLogManager* log = new (std::nothrow) CLogManager();
  if (log != NULL) log->window = window;
  return log;
}

void DeleteLogManager(CLogManager* log) { delete log; }

void InitializeLogManager(CLogManager* log, const ParameterMap& parameters) {
  if (log != NULL) log->Initialize(parameters);
}

void SetLogSiteTrust(CLogManager* log, const SiteTrust& trust) {
  // The trust is copied into the manager; with no manager the site check's result is dropped.
  if (log != NULL) log->site_trust = trust;
}

int SendLog(int result_code, CLogManager* log, const std::wstring& module_name,
            const std::wstring& module_version, const std::wstring& detail) {
  return SendSetupLog(result_code, log, module_name, module_version, detail);
}

}  // namespace corvale
