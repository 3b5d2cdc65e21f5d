#include "admin/win/module_installer.h"

#include <windows.h>

#include <new>

#include "admin/package_name.h"
#include "admin/parameter_map.h"
#include "admin/win/cab_install.h"
#include "admin/win/module_repair.h"
#include "admin/win/setup_program.h"
#include "core/http_url.h"
#include "core/win/file_digest.h"
#include "core/win/http_download.h"
#include "core/win/module_locator.h"
#include "core/win/module_status.h"
#include "core/win/version_resource.h"
#include "core/win/wide_text.h"

namespace corvale {

namespace {

const int kDownloadAttempts = 2;

class SilentReporter : public InstallReporter {
 public:
  void SetStatusMessage(int) override {}
  void SendProgress(int) override {}
  void SendSetupLog(int, const std::wstring&) override {}
};

bool IsRepairOnlyStatus(int status) {
  return status == kStatusAddOnDisabled || status == kStatusAddOnNotAllowed ||
         status == kStatusAddOnDisabledNotAllowed || status == kStatusBridgeNotSet || status == kStatusNotRunning;
}

// One download attempt; on failure the text of the step that failed is
// added to `failures` for the setup log.
bool DownloadPackage(const std::string& url, const std::string& server, const std::wstring& working_folder,
                     InstallReporter* reporter, std::wstring* path, std::wstring* failures) {
  std::string absolute = url.empty() ? std::string() : JoinServerUrl(server, url, true);
  std::string name = PackageFileName(absolute);
  HttpUrl parsed;
  if (absolute.empty() || name.empty() || ParseHttpUrl(absolute, &parsed) == kSchemeUnknown) {
    *failures += L"  * Parse URL : [" + ToWide(url) + L"]\n";
    return false;
  }
  UINT message = 0;
  WPARAM parameter = 0;
  HWND window = reporter->DownloadProgressWindow(&message, &parameter);
  *path = working_folder + ToWide(name);
  // The package goes straight into its file as it arrives. Without a working
  // folder the name alone would land in whatever folder is current, so no
  // file is named at all and the save fails once the server has answered.
  std::wstring target = working_folder.empty() ? std::wstring() : *path;
  int result = DownloadToFile(absolute, PackageTransfer(server), target, window, message, parameter, NULL);
  if (result == kDownloadSaveFailed) {
    *failures += L"  * Save DownLoaded Data To File Error : [" + *path + L"]\n";
    return false;
  }
  if (result != 0) {
    *failures += L"  * HTTP DownLoad Error : [" + ToWide(absolute) + L"]\n";
    return false;
  }
  return true;
}

// The digest decides whether anything from the file may run: a package
// that would be run or extracted needs a hash, and only an exact match of
// the lower-case hex text passes.
bool DigestMatches(const ModuleInfo& module, const std::wstring& path, const std::string& kind) {
  if (module.hash.empty()) return kind != "EXE" && kind != "CAB";
  std::string digest;
  if (FileSha256Hex(path, &digest) != kFileDigestOk) return false;
  return digest == module.hash;
}

std::wstring ExtractionFolder(const std::wstring& working_folder, const std::wstring& file_name) {
  std::wstring base = working_folder + file_name + L"_files";
  std::wstring folder = base;
  for (int n = 2; GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES; ++n) {
    folder = base + L"_" + std::to_wstring(n);
  }
  return folder;
}

int LogCodeForStage(int stage) {
  if (stage == kStageExtractCab || stage == kStageInfLookup) return kLogExtractFailed;
  if (stage == kStageInfHooks) return kLogHookFailed;
  if (stage == kStageAddCode) return kLogAddCodeFailed;
  return 0;
}

// A success is reported only when it is true: once a package or a repair
// has done its work the module is looked for again, and one that still
// reads as missing or older than the setup info asks fails its row (a
// setup program that exits without installing, a control left registered
// at its old version).
bool ReadsInstalledAfterwards(const ModuleInfo& module, InstallReporter* reporter) {
  int status = EvaluateModuleStatus(module);
  if (status != kStatusNotInstalled && status != kStatusUpdate) return true;
  std::wstring found = L"not installed";
  if (status == kStatusUpdate) {
    LocatedFile located = LocateInstalledModule(module, kProductVersionItem);
    found = ToWide(located.version) + L" older than " + ToWide(module.version);
  }
  reporter->SetStatusMessage(kTextFailedInstall);
  reporter->SendSetupLog(kLogInstallFailed, L"  * Module Check After Setup : [" + found + L"]\n");
  return false;
}

int Install(const ModuleInfo* module, const std::wstring& working_folder, const ParameterMap& parameters,
            InstallReporter* reporter) {
  reporter->SendProgress(kStageModuleStart);
  if (module == nullptr) {
    reporter->SetStatusMessage(kTextDataError);
    return 0;
  }
  const std::string& user_agent = parameters.Get("browserver");
  if (IsRepairOnlyStatus(module->status)) {
    if (RepairOrRemoveModule(*module, kModeRepair, user_agent) != 0) return 0;
    if (!ReadsInstalledAfterwards(*module, reporter)) return 0;
    reporter->SetStatusMessage(kTextInstallSuccess);
    return 1;
  }

  std::wstring folder = working_folder;
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  std::wstring package;
  std::wstring failures;
  bool downloaded = false;
  for (int attempt = 0; attempt < kDownloadAttempts && !downloaded; ++attempt) {
    reporter->SetStatusMessage(attempt == 0 ? kTextDownloading : kTextBackDownloading);
    reporter->SendProgress(kStageDownloading);
    const std::string& url = attempt == 0 ? module->cab : module->cab2;
    downloaded = DownloadPackage(url, parameters.Get("skellanurl"), folder, reporter, &package, &failures);
  }
  if (!downloaded) {
    reporter->SetStatusMessage(kTextFailedDownload);
    reporter->SendSetupLog(kLogDownloadFailed, failures);
    return 0;
  }

  reporter->SetStatusMessage(kTextVerifying);
  reporter->SendProgress(kStageVerifying);
  const std::wstring file_name = package.substr(package.find_last_of(L'\\') + 1);
  const std::string kind = PackageKind(ToNarrow(file_name));
  if (!DigestMatches(*module, package, kind)) {
    // Nothing unverified is left where it could be started later.
    DeleteFileW(package.c_str());
    reporter->SetStatusMessage(kTextFailedVerify);
    reporter->SendSetupLog(kLogDigestMismatch, std::wstring());
    return 0;
  }

  reporter->SetStatusMessage(kTextInstalling);
  reporter->SendProgress(kStageInstalling);
  if (kind == "EXE") {
    RemoveCompatibilityLayer(package);
    SetupProgramRun run;
    run.program = package;
    run.parameters = ToWide(module->option);
    run.module_name = module->name;
    run.user_agent = user_agent;
    run.wait_seconds = PackageSetupWaitSeconds();
    run.end_at_limit = true;
    if (RunSetupProgram(run) != kSetupProgramOk) {
      reporter->SetStatusMessage(kTextFailedInstall);
      return 0;
    }
    RepairOrRemoveModule(*module, kModeRepair, user_agent);
  } else if (kind == "CAB") {
    CabInstallJob job;
    job.cabinet = package;
    job.extract_folder = ExtractionFolder(folder, file_name);
    job.server_url = parameters.Get("skellanurl");
    job.user_agent = user_agent;
    job.module_name = module->name;
    CabInstallOutcome outcome;
    if (InstallCabPackage(job, &outcome) != 0) {
      reporter->SetStatusMessage(kTextFailedInstall);
      int code = LogCodeForStage(outcome.stage);
      // The user has just closed the box with the failure text; the setup
      // log's notice gives the result text alone, and names a refused
      // package name with its reason.
      if (code != 0) reporter->SendSetupLog(code, outcome.refused);
      return 0;
    }
    RepairOrRemoveModule(*module, kModeRepair, user_agent);
  }
  // Other kinds are only kept: nothing was installed that could be checked.
  if ((kind == "EXE" || kind == "CAB") && !ReadsInstalledAfterwards(*module, reporter)) return 0;
  reporter->SetStatusMessage(kTextInstallSuccess);
  return 1;
}

int Uninstall(const ModuleInfo* module, const ParameterMap& parameters, InstallReporter* reporter) {
  reporter->SendProgress(kStageModuleStart);
  if (module == nullptr) {
    reporter->SetStatusMessage(kTextDataError);
    return 0;
  }
  reporter->SetStatusMessage(kTextUninstalling);
  reporter->SendProgress(kStageUninstalling);
  if (RepairOrRemoveModule(*module, kModeRemove, parameters.Get("browserver")) != 0) {
    reporter->SetStatusMessage(kTextFailedUninstall);
    reporter->SendSetupLog(kLogUninstallFailed, std::wstring());
    return 0;
  }
  reporter->SetStatusMessage(kTextUninstallSuccess);
  return 1;
}

}  // namespace

int InstallModule(const ModuleInfo* module, const std::wstring& working_folder, const ParameterMap& parameters,
                  InstallReporter* reporter) {
  SilentReporter silent;
  if (reporter == nullptr) reporter = &silent;
  try {
    return Install(module, working_folder, parameters, reporter);
  } catch (const std::bad_alloc&) {
    reporter->SetStatusMessage(kTextFailedInstall);
    return 0;
  }
}

int UninstallModule(const ModuleInfo* module, const ParameterMap& parameters, InstallReporter* reporter) {
  SilentReporter silent;
  if (reporter == nullptr) reporter = &silent;
  try {
    return Uninstall(module, parameters, reporter);
  } catch (const std::bad_alloc&) {
    reporter->SetStatusMessage(kTextFailedUninstall);
    return 0;
  }
}

}  // namespace corvale
