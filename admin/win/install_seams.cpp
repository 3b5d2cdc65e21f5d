#include "admin/win/install_seams.h"

#include <new>

#include "admin/parameter_map.h"
#include "admin/win/setup_log.h"
#include "core/win/wide_text.h"

// Package installation is built separately; until it is linked in, a
// package counts as installed or removed as soon as its row is reached.
namespace corvale {

namespace {

void Trace(const std::wstring& text) { OutputDebugStringW((L"[Skellan] " + text + L"\n").c_str()); }

}  // namespace

int InstallPackage(const ModuleInfo* module, const std::wstring& /*working_folder*/,
                   const ParameterMap& /*parameters*/, InstallReporter* reporter) {
  reporter->SendProgress(kStageModuleStart);
  if (module == NULL) {
    reporter->SetStatusMessage(kTextDataError);
    return 0;
  }
  Trace(L"InstallModule " + ToWide(module->name));
  reporter->SetStatusMessage(kTextInstallSuccess);
  return 1;
}

int UninstallPackage(const ModuleInfo* module, const ParameterMap& /*parameters*/, InstallReporter* reporter) {
  reporter->SendProgress(kStageModuleStart);
  if (module == NULL) {
    reporter->SetStatusMessage(kTextDataError);
    return 0;
  }
  Trace(L"UninstallModule " + ToWide(module->name));
  reporter->SendProgress(kStageUninstalling);
  reporter->SetStatusMessage(kTextUninstallSuccess);
  return 1;
}

std::wstring MakeWorkingFolder() { return L"tovarel_temp\\"; }

void RemoveWorkingFolder(const std::wstring& /*folder*/) {}

CLogManager* NewLogManager(HWND window) {
  CLogManager* log = new (std::nothrow) CLogManager();
  if (log != NULL) log->window = window;
  return log;
}

void DeleteLogManager(CLogManager* log) { delete log; }

void InitializeLogManager(CLogManager* log, const ParameterMap& parameters) {
  if (log != NULL) log->Initialize(parameters);
}

int SendLog(int result_code, CLogManager* log, const std::wstring& module_name,
            const std::wstring& module_version, const std::wstring& detail) {
  return SendSetupLog(result_code, log, module_name, module_version, detail);
}

}  // namespace corvale
