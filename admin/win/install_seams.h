// Where the dialog's workers meet package installation and the setup log.
// The dialog calls only these, so that the installer and the log sender
// can be swapped in behind them without touching the dialog.
#ifndef CORVALE_ADMIN_WIN_INSTALL_SEAMS_H
#define CORVALE_ADMIN_WIN_INSTALL_SEAMS_H

#include <windows.h>

#include <string>

#include "admin/win/module_installer.h"
#include "core/module_info.h"
#include "core/operator_signature.h"

namespace corvale {

class CLogManager;
class ParameterMap;

int InstallPackage(const ModuleInfo* module, const std::wstring& working_folder,
                   const ParameterMap& parameters, InstallReporter* reporter);
int UninstallPackage(const ModuleInfo* module, const ParameterMap& parameters, InstallReporter* reporter);
std::wstring MakeWorkingFolder();
void RemoveWorkingFolder(const std::wstring& folder);

// The run's log manager, telling `window` about failures; null when there
// is none (reports then only reach the debug output).
CLogManager* NewLogManager(HWND window);
void DeleteLogManager(CLogManager* log);
// Fills the parameter fields; called when the module lists are loaded.
void InitializeLogManager(CLogManager* log, const ParameterMap& parameters);
// What the site check allows the log sender to reach.
void SetLogSiteTrust(CLogManager* log, const SiteTrust& trust);
int SendLog(int result_code, CLogManager* log, const std::wstring& module_name,
            const std::wstring& module_version, const std::wstring& detail);

}  // namespace corvale

#endif
