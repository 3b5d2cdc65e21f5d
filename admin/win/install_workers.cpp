/*
 * Runs one pass over the install list or the uninstall list on a worker thread. Each row that
 * RowTakesPart picks becomes current_row and goes to module installation with a RowReporter, which
 * sends status text to that row and stages to the dialog. Stages go through SendMessageW, so the
 * worker waits while the dialog reads the shared WorkerContext. Failed rows are appended to its
 * failures. Each pass ends by sending kStageAllDone, also when an exception escapes it.
 */
#include "admin/win/install_workers.h"

#include <new>
#include <string>

#include "admin/parameter_map.h"
#include "admin/win/module_installer.h"
#include "admin/win/setup_log.h"
#include "admin/win/ui_text.h"
#include "admin/win/working_folder.h"
#include "core/win/wide_text.h"

namespace corvale {

namespace {

// Milliseconds the worker sleeps after each row it works on, whatever that row's result.
const DWORD kPauseAfterRow = 500;

// How package installation reaches the row it works on.
class RowReporter : public InstallReporter {
 public:
  RowReporter(WorkerContext* context, CModuleList* list, int index)
      : context_(context), list_(list), index_(index) {}

  void SetStatusMessage(int text_id) override { list_->SetStatusMessage(index_, text_id); }

  void SendProgress(int stage) override { SendStage(context_, stage); }

  // A package download reports to the dialog as stage 2 with its
  // percentage in the high word.
  HWND DownloadProgressWindow(UINT* message, WPARAM* parameter) override {
    *message = context_->progress_message;
    *parameter = context_->progress_parameter;
    return context_->progress_window;
  }

  // The entry goes under the row's module name and version; when the list has no row at the index,
  // nothing is sent.
  void SendSetupLog(int result_code, const std::wstring& detail) override {
    ModuleRow* row = list_->Row(index_);
    if (row == NULL) return;
    corvale::SendSetupLog(result_code, context_->log, ToWide(row->module->name), ToWide(row->module->version), detail);
  }

  // Static so the workers can also send stages that belong to no row, such as kStageAllDone.
  static void SendStage(WorkerContext* context, int stage) {
    SendMessageW(context->progress_window, context->progress_message, context->progress_parameter,
                 static_cast<LPARAM>(stage));
  }

 private:
  WorkerContext* context_;
  CModuleList* list_;
  int index_;
};

// Copies the module's name, status text and its three URLs as wide text into the context's failure
// list.
void RecordFailure(WorkerContext* context, const ModuleRow& row) {
  FailedModule failure;
  failure.name = ToWide(row.module->name);
  failure.status_text = LoadUiText(static_cast<unsigned long>(row.module->statusMessage));
  failure.url = ToWide(row.module->cab);
  failure.backup_url = ToWide(row.module->cab2);
  failure.help_url = ToWide(row.module->helpurl);
  context->failures.push_back(failure);
}

// One working folder serves every row and is deleted only after kStageAllDone has been sent.
void RunInstall(WorkerContext* context) {
  CModuleList* list = context->install_list;
  std::wstring folder = CreateWorkingFolder();
  if (folder.empty()) OutputDebugStringW(L"[Skellan] InstallWorker: no working folder\n");
  int count = list->RowCount();
  for (int index = 0; index < count; ++index) {
    ModuleRow* row = list->Row(index);
    if (row == NULL || !RowTakesPart(*row, false)) continue;
    context->current_row = index;
    RowReporter reporter(context, list, index);
    int installed = 0;
    if (folder.empty()) {
      // Without a place for the packages nothing can be installed; the row
      // must say so rather than the run ending as if it had succeeded.
      reporter.SendProgress(kStageModuleStart);
      reporter.SetStatusMessage(kTextFailedInstall);
    } else {
      installed = InstallModule(row->module, folder, *context->parameters, &reporter);
    }
    // Only a success sends result 0 to the setup log and kStageModuleDone here; a failed install
    // row gets no kStageModuleDone, unlike in RunUninstall, where every row sends it.
    if (installed == 1) {
      SendSetupLog(0, context->log, ToWide(row->module->name), ToWide(row->module->version), std::wstring());
      RowReporter::SendStage(context, kStageModuleDone);
    } else {
      RecordFailure(context, *row);
    }
    Sleep(kPauseAfterRow);
  }
  RowReporter::SendStage(context, kStageAllDone);
  if (!folder.empty()) DeleteWorkingFolder(folder);
}

void RunUninstall(WorkerContext* context) {
  CModuleList* list = context->uninstall_list;
  int count = list->RowCount();
  for (int index = 0; index < count; ++index) {
    ModuleRow* row = list->Row(index);
    if (row == NULL || !RowTakesPart(*row, true)) continue;
    context->current_row = index;
    RowReporter reporter(context, list, index);
    // Any result other than 1 counts as a failure, including the 0 returned for a null module.
    if (UninstallModule(row->module, *context->parameters, &reporter) != 1) RecordFailure(context, *row);
    RowReporter::SendStage(context, kStageModuleDone);
    Sleep(kPauseAfterRow);
  }
  RowReporter::SendStage(context, kStageAllDone);
}

}  // namespace

// For example, a ticked row whose module is installed takes part only when uninstall is true; an
// unticked row takes part in neither run.
bool RowTakesPart(const ModuleRow& row, bool uninstall) {
  return row.module->selected != 0 && row.module->installed == uninstall;
}

unsigned __stdcall InstallWorker(void* context) {
  WorkerContext* work = static_cast<WorkerContext*>(context);
  // Rows after the one that threw are not run.
  try {
    RunInstall(work);
  } catch (...) {  // std::bad_alloc: the dialog must still leave its busy state
    RowReporter::SendStage(work, kStageAllDone);
  }
  return 0;
}

unsigned __stdcall UninstallWorker(void* context) {
  WorkerContext* work = static_cast<WorkerContext*>(context);
  try {
    RunUninstall(work);
  } catch (...) {  // std::bad_alloc
    RowReporter::SendStage(work, kStageAllDone);
  }
  return 0;
}

}  // namespace corvale
