// The install and uninstall lists of the install manager's dialog: one
// list-view row per module, each row owning its module record.
//
// The record's install-manager fields are the row's own:
//   status         the evaluated ModuleStatus code, set when the list loads
//   installed      true: the module is on the machine (uninstall candidate)
//   selected       1: the row's check box is ticked
//   statusMessage  string-table ID of the text in the status column
//
// The list view belongs to the dialog thread. A worker thread may call
// Row, RowCount and SetStatusMessage: they go through list-view messages,
// which Windows hands to the dialog thread synchronously, so every drawing
// happens there.
#ifndef CORVALE_ADMIN_WIN_MODULE_LIST_H
#define CORVALE_ADMIN_WIN_MODULE_LIST_H

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "core/module_info.h"

namespace corvale {

// Module name that stands for every row in CModuleList::DeleteRows.
extern const char kAllModulesName[];  // "_ALL_MODULE_DELETE_"

// Icon groups of the status column, drawn before the status text.
enum RowIconGroup {
  kIconNone = 0,
  kIconNeedsAction = 1,  // not installed, must, and every failure
  kIconPresent = 2,      // installed, install success
  kIconBusy = 3,         // downloading, verifying, installing, uninstalling
  kIconRemoved = 4,      // uninstall success
};
int IconGroupOfStatus(int status_message);

struct ModuleRow {
  explicit ModuleRow(ModuleInfo* record) : module(record) {}
  ~ModuleRow() { DestroyModuleInfo(module); }
  ModuleRow(const ModuleRow&) = delete;
  ModuleRow& operator=(const ModuleRow&) = delete;

  ModuleInfo* module;  // owned, never null; module->next is always null
};

class CModuleList {
 public:
  CModuleList() : view_(NULL) {}
  ~CModuleList() { DeleteRows(kAllModulesName); }
  CModuleList(const CModuleList&) = delete;
  CModuleList& operator=(const CModuleList&) = delete;

  // Takes a report-style list view and gives it check boxes and the name
  // and status columns.
  void Attach(HWND list_view, const std::wstring& name_title, const std::wstring& status_title);
  HWND View() const { return view_; }

  // Appends a row for `record`, which the list then owns (also on failure,
  // when it is freed). Shows the record's name, status text and tick.
  // Returns the row index, -1 when the row could not be added.
  int AddRow(ModuleInfo* record);
  int RowCount() const;
  // Null for an index out of range.
  ModuleRow* Row(int index) const;

  void SetStatusMessage(int index, int text_id);
  void SetTicked(int index, bool ticked);
  void SetAllTicked(bool ticked);
  // Copies every check box into its row's `selected`; returns how many are
  // ticked. Called on the dialog thread before a worker starts.
  int SyncTicks();
  // Keeps `selected` in step with a check box the user clicked; for the
  // dialog's LVN_ITEMCHANGED handler.
  void OnItemChanged(const NMLISTVIEW& change);

  // Deletes the rows of the module `name` (kAllModulesName: every row) and
  // frees their records. Returns the number deleted.
  int DeleteRows(const std::string& name);

 private:
  HWND view_;
};

}  // namespace corvale

#endif
