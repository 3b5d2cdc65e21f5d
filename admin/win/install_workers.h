// The worker threads of the install manager's dialog: one runs the ticked
// rows of the install list (or of the uninstall list) through package
// installation, one at a time, and reports every step to the dialog with
// synchronous progress messages.
#ifndef CORVALE_ADMIN_WIN_INSTALL_WORKERS_H
#define CORVALE_ADMIN_WIN_INSTALL_WORKERS_H

#include <windows.h>

#include <vector>

#include "admin/install_reports.h"
#include "admin/progress_stage.h"
#include "admin/win/module_list.h"

namespace corvale {

class CLogManager;
class ParameterMap;

// Private window messages of the dialog.
const UINT kInstallProgressMessage = WM_USER + 100;    // lParam: stage (low word)
const UINT kUninstallProgressMessage = WM_USER + 200;  // lParam: stage (low word)
const UINT kCompletionMessage = WM_USER + 400;         // wParam: outcome, lParam: text ID for 100

// Completion outcomes.
enum RunOutcome {
  kOutcomeInstalled = 0,
  kOutcomeInstallFailures = 1,
  kOutcomeUninstalled = 10,
  kOutcomeUninstallFailures = 11,
  kOutcomeNothingToDo = 100,
};

// Owned by the dialog, which outlives every worker: the dialog refuses to
// close while one runs. While a worker runs, only the worker writes
// `current_row` and `failures`; the dialog reads them in its progress
// handler, when the worker waits for that very message.
struct WorkerContext {
  CModuleList* install_list = nullptr;
  CModuleList* uninstall_list = nullptr;
  HWND dialog = NULL;
  HWND progress_window = NULL;
  UINT progress_message = 0;
  WPARAM progress_parameter = 0;
  CLogManager* log = nullptr;
  const ParameterMap* parameters = nullptr;
  int current_row = -1;
  std::vector<FailedModule> failures;
};

// Thread entries for _beginthreadex; `context` is a WorkerContext. Both
// return 0 and end with stage 200.
unsigned __stdcall InstallWorker(void* context);
unsigned __stdcall UninstallWorker(void* context);

// The rows a run works on: ticked, and installed for a removal, not
// installed for an installation.
bool RowTakesPart(const ModuleRow& row, bool uninstall);

}  // namespace corvale

#endif
