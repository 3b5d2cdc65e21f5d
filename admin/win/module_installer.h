// Installing one module's package on the install worker thread: download
// (primary URL, then backup URL), SHA-256 check against the record's hash,
// then by kind: an EXE is run as a setup program, a CAB is extracted and
// installed through its INF file (or its single control is registered),
// anything else is only kept. Also the removal of installed modules.
#ifndef CORVALE_ADMIN_WIN_MODULE_INSTALLER_H
#define CORVALE_ADMIN_WIN_MODULE_INSTALLER_H

#include <windows.h>

#include <string>

#include "admin/progress_stage.h"
#include "admin/setup_result.h"
#include "admin/ui_text_ids.h"
#include "core/module_info.h"

namespace corvale {

class ParameterMap;

// Row status messages (string-table IDs) the installer sets.
enum PackageStatusText {
  kTextDataError = IDS_DATA_ERROR,
  kTextDownloading = IDS_DOWNLOADING,
  kTextBackDownloading = IDS_BACK_DOWNLOADING,
  kTextFailedDownload = IDS_FAILED_DOWNLOAD,
  kTextVerifying = IDS_VERIFYING,
  kTextFailedVerify = IDS_FAILED_VERIFY,
  kTextInstalling = IDS_INSTALLING,
  kTextFailedInstall = IDS_FAILED_INSTALL,
  kTextInstallSuccess = IDS_INSTALL_SUCCESS,
  kTextUninstalling = IDS_UNINSTALLING,
  kTextFailedUninstall = IDS_FAILED_UNINSTALL,
  kTextUninstallSuccess = IDS_UNINSTALL_SUCCESS,
};

// Setup-log result codes sent from here (the codes of admin/setup_result.h).
enum PackageLogCode {
  kLogDownloadFailed = kSetupPackageDownload,
  kLogExtractFailed = kSetupCabExtract,  // installer stages 31 and 32
  kLogHookFailed = kSetupHook,           // installer stage 33
  kLogAddCodeFailed = kSetupAddCode,     // installer stage 34
  kLogUninstallFailed = kSetupUninstallFailed,
  kLogInstallFailed = kSetupInstallFail,  // the module does not read as installed afterwards
  kLogDigestMismatch = kSetupPackageDigest,
};

// What the installer needs from the worker around it. The worker owns the
// row (its status column), the progress message and the setup-log manager;
// the installer only tells it what happened. Calls come from the worker
// thread; the worker forwards them synchronously to the dialog.
class InstallReporter {
 public:
  virtual ~InstallReporter() {}
  // The row's status column (a PackageStatusText).
  virtual void SetStatusMessage(int text_id) = 0;
  // One PackageStage of the per-module progress.
  virtual void SendProgress(int stage) = 0;
  // A setup-log report for the row's module (its name and version) with a
  // PackageLogCode and the failure texts gathered so far (may be empty).
  virtual void SendSetupLog(int result_code, const std::wstring& detail) = 0;
  // The window that follows a package download: the downloader sends it
  // (message, parameter, percent * 65536 + 2) as data arrives. No window:
  // no download progress.
  virtual HWND DownloadProgressWindow(UINT* message, WPARAM* parameter) {
    *message = 0;
    *parameter = 0;
    return NULL;
  }
};

// Installs `module` (its evaluated status in `module->status`) with the
// packages kept in `working_folder` (ends with a backslash). `parameters`
// gives "skellanurl" (base of relative package URLs) and "browserver".
// Returns 1 when the module ended in "install success", 0 otherwise; a null
// module gives "Data Error1". Never throws.
int InstallModule(const ModuleInfo* module, const std::wstring& working_folder,
                  const ParameterMap& parameters, InstallReporter* reporter);

// Removes an installed module through its type's removal. Returns 1 on
// "uninstall success", 0 otherwise. Never throws.
int UninstallModule(const ModuleInfo* module, const ParameterMap& parameters,
                    InstallReporter* reporter);

}  // namespace corvale

#endif
