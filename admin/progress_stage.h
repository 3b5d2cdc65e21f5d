// Stages of the progress messages the install workers send to the dialog
// (low word of lParam). Package installation sends the per-module ones; the
// worker around it adds the download's percentage and the two completions.
#ifndef CORVALE_ADMIN_PROGRESS_STAGE_H
#define CORVALE_ADMIN_PROGRESS_STAGE_H

namespace corvale {

enum PackageStage {
  kStageModuleStart = 0,
  kStageDownloading = 1,
  kStageDownloadAccepted = 2,  // a download's progress, percent in the high word
  kStageVerifying = 3,
  kStageInstalling = 4,
  kStageUninstalling = 10,
  kStageModuleDone = 100,
  kStageAllDone = 200,
};

}  // namespace corvale

#endif
