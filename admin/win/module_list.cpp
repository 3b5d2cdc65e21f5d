/*
 * CModuleList keeps module records behind list-view rows. Each row's lParam holds a heap ModuleRow
 * that owns its record: AddRow allocates it, Row reads it back through LVM_GETITEMW, and
 * DeleteRows removes the list-view item before freeing it. The record's selected and statusMessage
 * fields mirror the check box and the status column. SetTicked and SetStatusMessage write both,
 * OnItemChanged follows clicks and SyncTicks rereads every box. Every lookup goes by index and
 * gives null out of range, so setters on a bad index do nothing.
 */
#include "admin/win/module_list.h"

#include <commctrl.h>

#include <new>

#include "admin/ui_text_ids.h"
#include "admin/win/ui_text.h"
#include "core/win/wide_text.h"

namespace corvale {

const char kAllModulesName[] = "_ALL_MODULE_DELETE_";

// Any text ID not listed here, including 0, falls to kIconNone.
int IconGroupOfStatus(int status_message) {
  switch (status_message) {
    case IDS_MUST:
    case IDS_NOT_INSTALLED:
    case IDS_DATA_ERROR:
    case IDS_FAILED_DOWNLOAD:
    case IDS_FAILED_VERIFY:
    case IDS_FAILED_INSTALL:
    case IDS_FAILED_UNINSTALL:
    case IDS_INVALID_SSL:
      return kIconNeedsAction;
    case IDS_INSTALLED:
    case IDS_INSTALL_SUCCESS:
      return kIconPresent;
    case IDS_DOWNLOADING:
    case IDS_BACK_DOWNLOADING:
    case IDS_VERIFYING:
    case IDS_INSTALLING:
    case IDS_UNINSTALLING:
      return kIconBusy;
    case IDS_UNINSTALL_SUCCESS:
      return kIconRemoved;
    default:
      return kIconNone;
  }
}

void CModuleList::Attach(HWND list_view, const std::wstring& name_title, const std::wstring& status_title) {
  view_ = list_view;
  ListView_SetExtendedListViewStyle(view_, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  RECT area;
  GetClientRect(view_, &area);
  // The scrollbar width is removed first so both columns fit beside it. The name column gets three
  // fifths and the status column the rest: width 500 gives 300 and 200, and 501 gives 300 and 201,
  // so rounding loses nothing.
  int width = area.right - area.left - GetSystemMetrics(SM_CXVSCROLL);
  LVCOLUMNW column = {};
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  column.cx = width * 3 / 5;
  column.pszText = const_cast<wchar_t*>(name_title.c_str());
  ListView_InsertColumn(view_, 0, &column);
  column.cx = width - width * 3 / 5;
  column.iSubItem = 1;
  column.pszText = const_cast<wchar_t*>(status_title.c_str());
  ListView_InsertColumn(view_, 1, &column);
}

int CModuleList::AddRow(ModuleInfo* record) {
  if (record == NULL) return -1;
  // nothrow makes an allocation failure return -1 instead of throwing. The record is freed there
  // because the caller has already handed it over.
  ModuleRow* row = new (std::nothrow) ModuleRow(record);
  if (row == NULL) {
    DestroyModuleInfo(record);
    return -1;
  }
  // This sets the header's rule that a row's module->next is null before the row can be reached.
  record->next = NULL;
  // The insertion itself reports an unticked box; keep what the caller set.
  bool ticked = record->selected != 0;
  int status_message = record->statusMessage;
  std::wstring name = ToWide(record->name);
  LVITEMW item = {};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  // Inserting at RowCount appends, so rows keep the order they were added in.
  item.iItem = RowCount();
  item.pszText = const_cast<wchar_t*>(name.c_str());
  item.lParam = reinterpret_cast<LPARAM>(row);
  int index = static_cast<int>(SendMessageW(view_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
  // On failure the list view holds no pointer to the row, so deleting it here, which also frees
  // the record, leaves nothing dangling.
  if (index < 0) {
    delete row;
    return -1;
  }
  // Status and tick go through the setters so that the record and the list view both receive the
  // values saved before insertion.
  SetStatusMessage(index, status_message);
  SetTicked(index, ticked);
  return index;
}

int CModuleList::RowCount() const {
  return view_ != NULL ? static_cast<int>(SendMessageW(view_, LVM_GETITEMCOUNT, 0, 0)) : 0;
}

ModuleRow* CModuleList::Row(int index) const {
  // With no view attached RowCount is 0, so every index gives null.
  if (index < 0 || index >= RowCount()) return NULL;
  LVITEMW item = {};
  item.mask = LVIF_PARAM;
  item.iItem = index;
  if (!SendMessageW(view_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return NULL;
  return reinterpret_cast<ModuleRow*>(item.lParam);
}

void CModuleList::SetStatusMessage(int index, int text_id) {
  ModuleRow* row = Row(index);
  if (row == NULL) return;
  // The record keeps the ID, and the column shows the string loaded for that same ID.
  row->module->statusMessage = text_id;
  std::wstring text = LoadUiText(static_cast<unsigned long>(text_id));
  LVITEMW item = {};
  item.iSubItem = 1;
  item.pszText = const_cast<wchar_t*>(text.c_str());
  SendMessageW(view_, LVM_SETITEMTEXTW, index, reinterpret_cast<LPARAM>(&item));
}

void CModuleList::SetTicked(int index, bool ticked) {
  ModuleRow* row = Row(index);
  if (row == NULL) return;
  row->module->selected = ticked ? 1 : 0;
  ListView_SetCheckState(view_, index, ticked ? TRUE : FALSE);
}

void CModuleList::SetAllTicked(bool ticked) {
  int count = RowCount();
  for (int index = 0; index < count; ++index) SetTicked(index, ticked);
}

int CModuleList::SyncTicks() {
  int ticked = 0;
  int count = RowCount();
  for (int index = 0; index < count; ++index) {
    ModuleRow* row = Row(index);
    if (row == NULL) continue;
    // The list view's box wins here: selected is overwritten and summed. For example, boxes ticked
    // on rows 0 and 2 of three give 2.
    row->module->selected = ListView_GetCheckState(view_, index) ? 1 : 0;
    ticked += row->module->selected;
  }
  return ticked;
}

void CModuleList::OnItemChanged(const NMLISTVIEW& change) {
  // Only changes that alter the state-image bits matter, so selection or focus changes leave
  // selected alone.
  if ((change.uChanged & LVIF_STATE) == 0) return;
  if (((change.uNewState ^ change.uOldState) & LVIS_STATEIMAGEMASK) == 0) return;
  ModuleRow* row = reinterpret_cast<ModuleRow*>(change.lParam);
  // When the notification carries no lParam, the row is looked up by its index.
  if (row == NULL) row = Row(change.iItem);
  // State image 2 is the ticked box, 1 the empty one.
  if (row != NULL) row->module->selected = ((change.uNewState & LVIS_STATEIMAGEMASK) >> 12) == 2 ? 1 : 0;
}

int CModuleList::DeleteRows(const std::string& name) {
  if (view_ == NULL) return 0;
  // The match is by content, so a module whose name equals kAllModulesName would also clear every
  // row.
  bool all = name == kAllModulesName;
  int deleted = 0;
  // Walking from the last row down keeps the indexes of rows not yet visited valid as items are
  // deleted.
  for (int index = RowCount() - 1; index >= 0; --index) {
    ModuleRow* row = Row(index);
    if (!all && (row == NULL || row->module->name != name)) continue;
    // The item leaves the list view before its row is freed, so the view never holds a freed
    // pointer.
    SendMessageW(view_, LVM_DELETEITEM, index, 0);
    delete row;
    ++deleted;
  }
  return deleted;
}

}  // namespace corvale
