/*
 * Runs the modeless install dialog on its own message loop. Start-up checks the module server,
 * stores the site serial, loads the install and uninstall lists and lays out the tabs by UI type.
 * An install or uninstall runs on one worker thread at a time, which shares context_ with the
 * dialog and reports back through progress messages. The all-done stage shows the error report and
 * posts a completion message, which re-enables the buttons and records the outcome. Finish
 * destroys the window and ends the loop, and Run then waits for any worker before returning the
 * result.
 */
#include "admin/win/install_dialog.h"

#include <windows.h>
#include <commctrl.h>
#include <process.h>
#include <shellapi.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "admin/install_reports.h"
#include "admin/module_selection.h"
#include "admin/parameter_map.h"
#include "admin/start_outcome.h"
#include "admin/ui_text_ids.h"
#include "admin/win/help_page.h"
#include "admin/win/install_dialog_ids.h"
#include "admin/win/module_installer.h"
#include "admin/win/install_workers.h"
#include "admin/win/module_list.h"
#include "admin/win/module_list_loading.h"
#include "admin/win/setup_log.h"
#include "admin/win/title_image.h"
#include "admin/win/ui_text.h"
#include "core/envelope.h"
#include "core/serial.h"
#include "core/text_util.h"
#include "core/win/registry.h"
#include "core/win/scoped_handles.h"
#include "core/win/setup_info_fetch.h"
#include "core/win/wide_text.h"

namespace corvale {

namespace {

// The title image: start its download (posted from start-up, so it runs
// once the window shows), and its bitmap from the loading thread.
const UINT kTitleImageStartMessage = WM_USER + 500;
const UINT kTitleImageReadyMessage = WM_USER + 501;

}  // namespace

namespace {

const wchar_t kWindowTitle[] = L"Corvale - Module Install Solution";
const wchar_t kBoxCaption[] = L"CorvaleAdm";
// Each site's serial is the default value of this key plus the site id, under HKEY_LOCAL_MACHINE.
const char kSerialKey[] = "Software\\Tovarel\\Corvale\\corvale\\";
// Sizes in pixels at 96 dots per inch; the dialog scales them to the
// screen's (it declares itself DPI-aware, so Windows does not stretch it).
const int kDragBandHeight = 40;
// Each tick raises the per-module bar by one percent: from 50 to the ceiling of 95 takes 45 ticks
// of 200 ms, about 9 seconds.
const UINT_PTR kEachBarTimer = 2;
const UINT kEachBarTimerPeriod = 200;

// Per-module bar positions of the stages; the timer creeps towards the
// ceiling while a package installs, the end of a module fills the bar.
const int kEachBarDownloadStart = 5;
const int kEachBarDownloadEnd = 40;
const int kEachBarVerifying = 45;
const int kEachBarWorkStart = 50;
const int kEachBarCeiling = 95;

// Owns the dialog window, both module lists and the worker context, and the window's DWLP_USER
// points back at it, so it must outlive both the window and the worker.
class InstallDialog {
 public:
  explicit InstallDialog(const ParameterMap& parameters) : parameters_(parameters) {}

  int Run();

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  INT_PTR Handle(UINT message, WPARAM wparam, LPARAM lparam);

  void StartUp();
  bool TrustServer();
  void BringToFront();
  void StoreSerial();
  void SetUpControls();
  void LayOut();
  void ShowTab(int tab, bool at_start_up);
  CModuleList* VisibleList() { return shown_list_; }
  bool PreTranslate(MSG* message);

  void OnInstall();
  void OnUninstall();
  void StartWorker(bool uninstall);
  void OnProgress(bool uninstall, LPARAM stage_word);
  int ShowErrorReport();
  void OnCompletion(int outcome, unsigned long text_id);
  void OnClose();
  void Finish(int result);
  void EnableButtons(bool enable);

  void MoveBar(int id, int target);
  void DrawButton(const DRAWITEMSTRUCT& item);
  LRESULT OnListDraw(NMLVCUSTOMDRAW* draw);
  void PaintBand(HDC dc);

  // Turns 96 DPI sizes into screen pixels: at 144 DPI, 40 becomes 60.
  int Scaled(int pixels) const { return MulDiv(pixels, dpi_, 96); }
  int Show(const std::wstring& text, UINT style) { return MessageBoxW(window_, text.c_str(), kBoxCaption, style); }
  HWND Item(int id) const { return GetDlgItem(window_, id); }

  // Held by reference, so the ParameterMap must outlive the dialog.
  const ParameterMap& parameters_;
  HWND window_ = NULL;
  bool finished_ = false;
  int result_ = 0;
  // 1 offers both lists, 2 only the install list and 3 only the uninstall list; any other uitype
  // value counts as 1.
  int ui_type_ = 1;
  std::wstring product_version_;
  CModuleList install_list_;
  CModuleList uninstall_list_;
  std::vector<CModuleList*> tab_lists_;
  CModuleList* shown_list_ = nullptr;
  std::unique_ptr<CLogManager> log_manager_;  // null when it could not be made
  // Shared with the worker thread; StartWorker resets it only after any earlier worker has ended,
  // and the progress handlers read its current_row and failures.
  WorkerContext context_;
  // Handle of the last worker thread, kept after the thread ends until the next start or the end
  // of Run waits on it.
  ScopedHandleObject worker_;
  // True from a worker's start until its completion message; while it is set, new runs and closing
  // are refused.
  bool busy_ = false;
  // The result given on close: the last run's outcome, or the loading error of the setup info when
  // no run took place.
  int last_outcome_ = 0;
  ScopedFont band_font_;
  ScopedBitmap title_image_;
  SiteTrust site_trust_;  // what the site check allows beyond the module server
  // The screen's vertical DPI, read at start-up; 96 until then.
  int dpi_ = 96;
};

int InstallDialog::Run() {
  // Modeless: WM_INITDIALOG runs StartUp before this returns, so Finish may already have run, for
  // example for an untrusted server, and then window is null but the result is kept.
  HWND window = CreateDialogParamW(GetModuleHandleW(NULL), MAKEINTRESOURCEW(IDD_INSTALL_DIALOG), NULL, DialogProc,
                                   reinterpret_cast<LPARAM>(this));
  if (window == NULL && !finished_) {
    // A dialog that never showed did not install anything.
    wchar_t line[96];
    wsprintfW(line, L"[Skellan] the dialog could not be created (error %lu)\n", GetLastError());
    OutputDebugStringW(line);
    return kExitDialogNotShown;
  }
  if (!finished_) ShowWindow(window_, SW_SHOW);
  MSG message;
  // The loop ends once Finish sets finished_; the WM_NULL that Finish posts makes GetMessageW
  // return so that the flag is seen.
  while (!finished_ && GetMessageW(&message, NULL, 0, 0) > 0) {
    if (PreTranslate(&message)) continue;
    // IsDialogMessageW gives the modeless dialog its Tab and Enter key handling.
    if (window_ != NULL && IsDialogMessageW(window_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // The worker uses the lists and context_, which belong to this object, so its thread is waited
  // for before Run returns.
  if (worker_) {
    WaitForSingleObject(worker_.Get(), INFINITE);
    worker_.Reset();
  }
  return result_;
}

// The down arrow (or keypad 2) takes the focus into the list that is shown,
// wherever it was in the dialog.
bool InstallDialog::PreTranslate(MSG* message) {
  if (message->message != WM_KEYDOWN || window_ == NULL) return false;
  if (message->wParam != VK_DOWN && message->wParam != VK_NUMPAD2) return false;
  CModuleList* list = VisibleList();
  // Not taken when the list is empty or already has the focus, so the arrow keeps its normal
  // meaning inside the list.
  if (list == nullptr || list->RowCount() == 0 || message->hwnd == list->View()) return false;
  // Only keys aimed at this dialog's own children are taken, not those of message boxes on this
  // thread.
  if (!IsChild(window_, message->hwnd)) return false;
  SetFocus(list->View());
  return true;
}

INT_PTR CALLBACK InstallDialog::DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  InstallDialog* self;
  // WM_INITDIALOG carries the this pointer from CreateDialogParamW, and it is kept in DWLP_USER
  // for every later message; messages that arrive before it find null and get default handling.
  if (message == WM_INITDIALOG) {
    self = reinterpret_cast<InstallDialog*>(lparam);
    self->window_ = window;
    SetWindowLongPtrW(window, DWLP_USER, lparam);
  } else {
    self = reinterpret_cast<InstallDialog*>(GetWindowLongPtrW(window, DWLP_USER));
  }
  if (self == nullptr) return FALSE;
  // No exception may leave the dialog procedure into the system's code, so every one is caught
  // here.
  try {
    return self->Handle(message, wparam, lparam);
  } catch (...) {  // std::bad_alloc: the dialog cannot go on, and must say so
    OutputDebugStringW(L"[Skellan] dialog ran out of memory\n");
    // Not while a worker runs: finishing destroys the window, and WM_DESTROY deletes the rows the
    // worker uses.
    if (!self->busy_) self->Finish(-1);
    return TRUE;
  }
}

INT_PTR InstallDialog::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      StartUp();
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_INSTALL_BUTTON: OnInstall(); return TRUE;
        case IDC_UNINSTALL_BUTTON: OnUninstall(); return TRUE;
        case IDC_CLOSE_BUTTON:
        case IDCANCEL: OnClose(); return TRUE;
        case IDC_SELECT_ALL:
          if (HIWORD(wparam) == BN_CLICKED && VisibleList() != nullptr) {
            // Select all applies only to the list that is shown.
            VisibleList()->SetAllTicked(IsDlgButtonChecked(window_, IDC_SELECT_ALL) == BST_CHECKED);
          }
          return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      NMHDR* header = reinterpret_cast<NMHDR*>(lparam);
      if (header->idFrom == IDC_MODULE_TABS && header->code == TCN_SELCHANGE) {
        ShowTab(static_cast<int>(SendMessageW(header->hwndFrom, TCM_GETCURSEL, 0, 0)), false);
        return TRUE;
      }
      if (header->idFrom == IDC_INSTALL_LIST || header->idFrom == IDC_UNINSTALL_LIST) {
        CModuleList* list = header->idFrom == IDC_INSTALL_LIST ? &install_list_ : &uninstall_list_;
        if (header->code == LVN_ITEMCHANGED) {
          // The change is passed to the list, and FALSE is still returned.
          list->OnItemChanged(*reinterpret_cast<NMLISTVIEW*>(lparam));
        } else if (header->code == NM_CUSTOMDRAW) {
          // A dialog procedure gives custom-draw results through DWLP_MSGRESULT, not through its
          // return value.
          SetWindowLongPtrW(window_, DWLP_MSGRESULT, OnListDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(lparam)));
          return TRUE;
        }
      }
      return FALSE;
    }
    case WM_DRAWITEM:
      DrawButton(*reinterpret_cast<DRAWITEMSTRUCT*>(lparam));
      return TRUE;
    case WM_ERASEBKGND: {
      // Themed controls ask their parent to paint behind them with their
      // own device context; only the dialog's own background is ours.
      if (WindowFromDC(reinterpret_cast<HDC>(wparam)) != window_) return FALSE;
      RECT area;
      GetClientRect(window_, &area);
      FillRect(reinterpret_cast<HDC>(wparam), &area, GetSysColorBrush(COLOR_BTNFACE));
      PaintBand(reinterpret_cast<HDC>(wparam));
      // A nonzero DWLP_MSGRESULT tells Windows that the background has been erased.
      SetWindowLongPtrW(window_, DWLP_MSGRESULT, 1);
      return TRUE;
    }
    case WM_LBUTTONDOWN:
      // The banner has no caption of its own, so it carries the window.
      if (static_cast<short>(HIWORD(lparam)) < Scaled(kDragBandHeight)) {
        // A caption click starts the system's window drag, as a title bar would, once the capture
        // taken by the button press is released.
        ReleaseCapture();
        SendMessageW(window_, WM_NCLBUTTONDOWN, HTCAPTION, 0);
        return TRUE;
      }
      return FALSE;
    case WM_TIMER:
      if (wparam == kEachBarTimer) {
        HWND bar = Item(IDC_EACH_PROGRESS);
        int position = static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0));
        // The bar creeps by one percent per tick but never past kEachBarCeiling, so it shows
        // activity without claiming the module is done.
        if (position < kEachBarCeiling) SendMessageW(bar, PBM_SETPOS, position + 1, 0);
      }
      return TRUE;
    case kSetupLogNoticeMessage:
      // wparam points to the log's text; a null pointer shows nothing.
      if (wparam != 0) Show(reinterpret_cast<const wchar_t*>(wparam), MB_OK | MB_ICONEXCLAMATION);
      return TRUE;
    case kInstallProgressMessage:
      OnProgress(false, lparam);
      return TRUE;
    case kUninstallProgressMessage:
      OnProgress(true, lparam);
      return TRUE;
    case kCompletionMessage:
      OnCompletion(static_cast<int>(wparam), static_cast<unsigned long>(lparam));
      return TRUE;
    case kTitleImageStartMessage:
      StartTitleImageLoad(window_, kTitleImageReadyMessage, parameters_.Get("skellanurl"),
                          parameters_.Get("titleimgurl"), site_trust_);
      return TRUE;
    case kTitleImageReadyMessage: {
      HBITMAP bitmap = reinterpret_cast<HBITMAP>(lparam);
      // A failed load keeps the text band.
      if (bitmap == NULL) return TRUE;
      title_image_.Reset(bitmap);
      // The repaint draws the new bitmap in the band.
      InvalidateRect(window_, NULL, TRUE);
      return TRUE;
    }
    case WM_CLOSE:
      OnClose();
      return TRUE;
    case WM_DESTROY:
      KillTimer(window_, kEachBarTimer);
      // The rows are deleted along with the window; closing is refused while a worker runs because
      // the worker uses them.
      install_list_.DeleteRows(kAllModulesName);
      uninstall_list_.DeleteRows(kAllModulesName);
      band_font_.Reset();
      title_image_.Reset();
      return FALSE;
  }
  return FALSE;
}

void InstallDialog::StartUp() {
  SetWindowTextW(window_, kWindowTitle);
  {
    ScopedWindowDc screen(window_);
    if (screen) {
      int dpi = GetDeviceCaps(screen.Get(), LOGPIXELSY);
      // A value of 0 or less keeps 96, which leaves sizes unscaled.
      if (dpi > 0) dpi_ = dpi;
    }
  }
  // An untrusted server has already finished the dialog, so nothing else may run.
  if (!TrustServer()) return;
  BringToFront();
  SetUpControls();
  const std::string& ui_type = parameters_.Get("uitype");
  // For example, "3" gives 3, while an empty value or "4" gives 1.
  ui_type_ = ui_type == "2" ? 2 : ui_type == "3" ? 3 : 1;
  StoreSerial();
  product_version_ = ToWide(parameters_.Get("ocxversion"));

  context_.install_list = &install_list_;
  context_.uninstall_list = &uninstall_list_;
  context_.dialog = window_;
  context_.parameters = &parameters_;
  // With nothrow, a failed allocation leaves context_.log null instead of ending the dialog.
  log_manager_.reset(new (std::nothrow) CLogManager());
  if (log_manager_) log_manager_->window = window_;
  context_.log = log_manager_.get();
  // Fills both lists and site_trust_, which the title image fetch uses later; a nonzero result is
  // an error code that becomes the outcome of the run.
  int loaded = LoadModuleLists(parameters_, ui_type_, context_.log, &install_list_, &uninstall_list_, &site_trust_);
  LayOut();
  if (loaded != 0) {
    // Without the setup info nothing is known to be installed: no "all
    // items are set up", and closing tells the library the run failed.
    last_outcome_ = loaded;
    return;
  }

  if (ui_type_ == 2 || ui_type_ == 3) {
    bool uninstall = ui_type_ == 3;
    CModuleList& list = uninstall ? uninstall_list_ : install_list_;
    bool work_left = false;
    for (int index = 0; index < list.RowCount() && !work_left; ++index) {
      ModuleRow* row = list.Row(index);
      // A row needs work when its installed flag equals uninstall: a module not yet installed on
      // the install list, or an installed one on the uninstall list.
      work_left = row != NULL && row->module->installed == uninstall;
    }
    if (!work_left) {
      // Posted, so the completion box appears after start-up has returned and the window shows.
      PostMessageW(window_, kCompletionMessage, kOutcomeNothingToDo, uninstall ? IDS_ALL_UNINSTALLED : IDS_ALL_SET_UP);
      return;
    }
  }
  // Fetched once the window shows (a posted message is handled after it
  // is visible), and then on a thread of its own.
  PostMessageW(window_, kTitleImageStartMessage, 0, 0);
}

bool InstallDialog::TrustServer() {
  const std::string& server_url = parameters_.Get("skellanurl");
  // The server URL is checked against the hoha parameter; on failure the dialog ends before any
  // list is loaded.
  if (VerifyServerUrl(server_url, parameters_.Get("hoha"))) return true;
  Show(L"SkellanURL[" + ToWide(server_url) + L"] Server's URL Is untrust !!", MB_OK | MB_ICONSTOP);
  // 0 would tell the page that the installation went well; the library
  // reports a negative result as a cancelled run instead.
  Finish(kFetchServerMismatch);
  return false;
}

void InstallDialog::BringToFront() {
  if (GetForegroundWindow() == window_) {
    OutputDebugStringW(L"Already Top\n");
    return;
  }
  // Making the window topmost and then not topmost raises it above the others without leaving it
  // on top.
  SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  OutputDebugStringW(L"Set To HWND_TOPMOST\n");
  SetWindowPos(window_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  OutputDebugStringW(L"Set To HWND_NOTOPMOST\n");
  // A process may only take the foreground right after input. A mouse move
  // by nothing counts as input and changes nothing else; a key such as Alt
  // would open the menu of whatever window has the focus next.
  mouse_event(MOUSEEVENTF_MOVE, 0, 0, 0, 0);
  SetForegroundWindow(window_);
}

// The per-site keys share their parent with the product's own "Install"
// key, whose default value is the install folder: a site named "install"
// (or one whose name climbs into other keys) must not overwrite it.
void InstallDialog::StoreSerial() {
  const std::string& site = parameters_.Get("siteurl");
  // For example, "Install", "INSTALL" and "a\b" are refused, while "shop1" is stored under the key
  // plus "shop1".
  if (site.empty() || site.find('\\') != std::string::npos || EqualsNoCase(site, "Install")) {
    OutputDebugStringW(L"[Skellan] site serial not stored: the site id names no key of its own\n");
    return;
  }
  // The serial comes from the page's parameters, unchecked: it is kept for
  // the site only when it is one, and never in place of another valid one
  // (a page could otherwise rewrite any site's serial for every user).
  const std::string& serial = parameters_.Get("serial");
  if (!IsValidSerial(serial)) {
    OutputDebugStringW(L"[Skellan] site serial not stored: the serial given is not one\n");
    return;
  }
  std::string stored = TrimSerialCandidate(RegReadString(HKEY_LOCAL_MACHINE, kSerialKey + site, "", 0));
  // A stored value equal to the given serial needs no write; otherwise a valid stored serial is
  // kept, and only an invalid or empty value is replaced.
  if (stored == serial) return;
  if (IsValidSerial(stored)) {
    OutputDebugStringW(L"[Skellan] site serial not stored: the site keeps the valid serial it has\n");
    return;
  }
  RegWriteString(HKEY_LOCAL_MACHINE, kSerialKey + site, "", serial, 0);
}

void InstallDialog::SetUpControls() {
  install_list_.Attach(Item(IDC_INSTALL_LIST), LoadUiText(IDS_MODULE_NAME), LoadUiText(IDS_INSTALL_STATUS));
  uninstall_list_.Attach(Item(IDC_UNINSTALL_LIST), LoadUiText(IDS_MODULE_NAME), LoadUiText(IDS_INSTALL_STATUS));
  SetDlgItemTextW(window_, IDC_INSTALL_BUTTON, LoadUiText(IDS_INSTALL_TAB).c_str());
  SetDlgItemTextW(window_, IDC_UNINSTALL_BUTTON, LoadUiText(IDS_UNINSTALL_TAB).c_str());
  SetDlgItemTextW(window_, IDC_CLOSE_BUTTON, LoadUiText(IDS_CLOSE).c_str());
  SetDlgItemTextW(window_, IDC_EACH_LABEL, LoadUiText(IDS_EACH).c_str());
  SetDlgItemTextW(window_, IDC_TOTAL_LABEL, LoadUiText(IDS_TOTAL).c_str());
  SetDlgItemTextW(window_, IDC_SELECT_ALL, LoadUiText(IDS_SELECT_ALL).c_str());
  // Starts ticked; ShowTab may change it according to the tab's tick rule.
  CheckDlgButton(window_, IDC_SELECT_ALL, BST_CHECKED);
  for (int bar : {IDC_EACH_PROGRESS, IDC_TOTAL_PROGRESS}) {
    // Both bars run from 0 to 100, so positions are percents.
    SendMessageW(Item(bar), PBM_SETRANGE32, 0, 100);
    SendMessageW(Item(bar), PBM_SETPOS, 0, 0);
  }
  LOGFONTW font = {};
  // A negative height asks for the character height: 18 pixels at 96 DPI, 27 at 144.
  font.lfHeight = -Scaled(18);
  font.lfWeight = FW_BOLD;
  lstrcpynW(font.lfFaceName, L"MS Shell Dlg", LF_FACESIZE);
  band_font_.Reset(CreateFontIndirectW(&font));
}

// UI type 1 offers both lists, 2 only the install list, 3 only the
// uninstall list.
void InstallDialog::LayOut() {
  HWND tabs = Item(IDC_MODULE_TABS);
  tab_lists_.clear();
  std::wstring install_title = LoadUiText(IDS_INSTALL_TAB);
  std::wstring uninstall_title = LoadUiText(IDS_UNINSTALL_TAB);
  TCITEMW tab = {};
  tab.mask = TCIF_TEXT;
  if (ui_type_ != 3) {
    tab.pszText = const_cast<wchar_t*>(install_title.c_str());
    // Each tab is added at the end, so tab n shows tab_lists_[n].
    SendMessageW(tabs, TCM_INSERTITEMW, tab_lists_.size(), reinterpret_cast<LPARAM>(&tab));
    tab_lists_.push_back(&install_list_);
  }
  if (ui_type_ != 2) {
    tab.pszText = const_cast<wchar_t*>(uninstall_title.c_str());
    SendMessageW(tabs, TCM_INSERTITEMW, tab_lists_.size(), reinterpret_cast<LPARAM>(&tab));
    tab_lists_.push_back(&uninstall_list_);
  }
  ShowWindow(Item(IDC_INSTALL_BUTTON), ui_type_ != 3 ? SW_SHOW : SW_HIDE);
  ShowWindow(Item(IDC_UNINSTALL_BUTTON), ui_type_ != 2 ? SW_SHOW : SW_HIDE);
  SendMessageW(tabs, TCM_SETCURSEL, 0, 0);
  // The first tab is shown with the start-up tick rule.
  ShowTab(0, true);
}

void InstallDialog::ShowTab(int tab, bool at_start_up) {
  // An index out of range, such as -1 when no tab is selected, is ignored.
  if (tab < 0 || tab >= static_cast<int>(tab_lists_.size())) return;
  CModuleList* list = tab_lists_[tab];
  bool install_tab = list == &install_list_;
  shown_list_ = list;
  // The other list is hidden first, so at most one list shows.
  ShowWindow((install_tab ? uninstall_list_ : install_list_).View(), SW_HIDE);
  if (list->RowCount() == 0) {
    ShowWindow(list->View(), SW_HIDE);
    SetDlgItemTextW(window_, IDC_NO_ITEMS_TEXT, LoadUiText(install_tab ? IDS_NO_SETUP_ITEM : IDS_NO_DELETE_ITEM).c_str());
    ShowWindow(Item(IDC_NO_ITEMS_TEXT), SW_SHOW);
    return;
  }
  ShowWindow(Item(IDC_NO_ITEMS_TEXT), SW_HIDE);
  ShowWindow(list->View(), SW_SHOW);
  SetWindowPos(list->View(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  const std::string& rule =
      parameters_.Get(install_tab ? "normaluiinitinstallcheck" : "normaluiinituninstallcheck");
  // at_start_up lets the rule act differently on first show than on later tab switches;
  // kTickNothing leaves the user's ticks as they are.
  int action = TickActionOfRule(rule, at_start_up);
  if (action != kTickNothing) {
    list->SetAllTicked(action == kTickAll);
    CheckDlgButton(window_, IDC_SELECT_ALL, action == kTickAll ? BST_CHECKED : BST_UNCHECKED);
  }
  // The first row is selected and focused so that keyboard use starts there.
  ListView_SetItemState(list->View(), 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void InstallDialog::OnInstall() {
  if (busy_) return;
  if (install_list_.RowCount() == 0) {
    Show(LoadUiText(IDS_ALL_SET_UP), MB_OK | MB_ICONINFORMATION);
    Show(LoadUiText(IDS_SELECT_INSTALL), MB_OK | MB_ICONINFORMATION);
    return;
  }
  // When SyncTicks gives 0, the user is asked to select modules instead of starting a run.
  if (install_list_.SyncTicks() == 0) {
    Show(LoadUiText(IDS_SELECT_INSTALL), MB_OK | MB_ICONINFORMATION);
    return;
  }
  StartWorker(false);
}

void InstallDialog::OnUninstall() {
  if (busy_) return;
  if (uninstall_list_.RowCount() == 0) {
    Show(LoadUiText(IDS_ALL_UNINSTALLED), MB_OK | MB_ICONINFORMATION);
    Show(LoadUiText(IDS_SELECT_UNINSTALL), MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (uninstall_list_.SyncTicks() == 0) {
    Show(LoadUiText(IDS_SELECT_UNINSTALL), MB_OK | MB_ICONINFORMATION);
    return;
  }
  StartWorker(true);
}

void InstallDialog::StartWorker(bool uninstall) {
  if (worker_) {
    WaitForSingleObject(worker_.Get(), INFINITE);  // it already sent its last stage
    worker_.Reset();
  }
  // Resets the shared context before the new thread sees it; the old thread must be gone first
  // because it uses the same context_.
  context_.progress_window = window_;
  context_.progress_message = uninstall ? kUninstallProgressMessage : kInstallProgressMessage;
  context_.progress_parameter = 0;
  // -1 means no row is at work yet, so OnProgress counts position 0.
  context_.current_row = -1;
  context_.failures.clear();
  unsigned thread_id = 0;
  uintptr_t thread = _beginthreadex(NULL, 0, uninstall ? UninstallWorker : InstallWorker, &context_, 0, &thread_id);
  // When the thread cannot start, busy_ stays false, the buttons stay enabled, and the click does
  // nothing.
  if (thread == 0) return;
  worker_.Reset(reinterpret_cast<HANDLE>(thread));
  busy_ = true;
  EnableButtons(false);
}

void InstallDialog::OnProgress(bool uninstall, LPARAM stage_word) {
  // The low word is the stage; for kStageDownloadAccepted the high word carries the download
  // percent.
  int stage = LOWORD(stage_word);
  if (stage == kStageAllDone) {
    KillTimer(window_, kEachBarTimer);
    SendMessageW(Item(IDC_EACH_PROGRESS), PBM_SETPOS, 0, 0);
    SendMessageW(Item(IDC_TOTAL_PROGRESS), PBM_SETPOS, 0, 0);
    // The report shows before the completion message, and its count of failures decides the
    // outcome.
    int failed = ShowErrorReport();
    int outcome = uninstall ? (failed != 0 ? kOutcomeUninstallFailures : kOutcomeUninstalled)
                            : (failed != 0 ? kOutcomeInstallFailures : kOutcomeInstalled);
    // Posted, so the completion box follows once this handler has returned.
    PostMessageW(window_, kCompletionMessage, outcome, 0);
    return;
  }
  CModuleList& list = uninstall ? uninstall_list_ : install_list_;
  int count = 0;
  int position = 0;
  std::wstring name;
  // Counts the rows that take part and gives the 1-based position of the row at work: rows 0, 2
  // and 5 taking part with current_row 2 give position 2 of 3.
  for (int index = 0; index < list.RowCount(); ++index) {
    ModuleRow* row = list.Row(index);
    if (row == NULL || !RowTakesPart(*row, uninstall)) continue;
    ++count;
    if (index <= context_.current_row) position = count;
    if (index == context_.current_row) name = ToWide(row->module->name);
  }
  unsigned long suffix = 0;
  int each = -1;
  switch (stage) {
    case kStageModuleStart:
      each = 0;
      break;
    case kStageDownloading:
      suffix = IDS_DOWNLOADING_SUFFIX;
      each = kEachBarDownloadStart;
      break;
    case kStageDownloadAccepted:
      suffix = IDS_DOWNLOADING_SUFFIX;
      // For example, a high word of 50 gives 5 + 35 * 50 / 100 = 22.
      each = kEachBarDownloadStart + (kEachBarDownloadEnd - kEachBarDownloadStart) * HIWORD(stage_word) / 100;
      break;
    case kStageVerifying:
      suffix = IDS_INSTALLING_SUFFIX;
      each = kEachBarVerifying;
      break;
    case kStageInstalling:
    case kStageUninstalling:
      suffix = stage == kStageInstalling ? IDS_INSTALLING_SUFFIX : IDS_DELETING_SUFFIX;
      each = kEachBarWorkStart;
      // Starts the creep from 50 towards 95.
      SetTimer(window_, kEachBarTimer, kEachBarTimerPeriod, NULL);
      break;
    case kStageModuleDone:
      KillTimer(window_, kEachBarTimer);
      Sleep(100);
      suffix = uninstall ? IDS_DELETED_SUFFIX : IDS_SETUP_SUFFIX;
      each = 100;
      break;
    default:
      break;
  }
  std::wstring line = ProgressLine(position, count, name, suffix != 0 ? LoadUiText(suffix) : std::wstring());
  SetDlgItemTextW(window_, IDC_STATUS_LINE, line.c_str());
  if (each >= 0) MoveBar(IDC_EACH_PROGRESS, each);
  // The total bar counts the module at work as well: position x 100 / count.
  if (count > 0) MoveBar(IDC_TOTAL_PROGRESS, position * 100 / count);
}

// Returns the number of failed modules.
int InstallDialog::ShowErrorReport() {
  ErrorReportTexts texts;
  texts.heading = LoadUiText(IDS_ERROR_HEADING);
  texts.raise_error = LoadUiText(IDS_RAISE_ERROR);
  texts.download_url = LoadUiText(IDS_DOWNLOAD_URL);
  texts.backup_url = LoadUiText(IDS_BACKUP_URL);
  texts.help_notice = LoadUiText(IDS_HELP_NOTICE);
  texts.help_text = LoadUiText(IDS_HELP_NOT_OPENED);
  bool offers_help = false;
  std::wstring report = ErrorReport(context_.failures, texts, &offers_help);
  // An empty report means there was no failure: nothing shows and 0 is returned.
  if (report.empty()) return 0;
  int answer = Show(report, (offers_help ? MB_OKCANCEL : MB_OK) | MB_ICONERROR);
  // OK on the OK/Cancel box asks for the help pages, which open one after the other.
  if (offers_help && answer == IDOK) {
    for (const FailedModule& failure : context_.failures) {
      if (!IsWebPageUrl(failure.help_url)) continue;  // shown in the report, never opened
      OpenHelpPage(failure.help_url);
      Sleep(100);
    }
  }
  // This is the count of failures, not of pages opened.
  return static_cast<int>(context_.failures.size());
}

void InstallDialog::OnCompletion(int outcome, unsigned long text_id) {
  const std::string& alert = parameters_.Get("completealert");
  bool quiet;
  unsigned long text;
  // completealert "1" silences every completion box, "2" the boxes of runs with or without
  // failures, and "3" only the nothing-to-do box.
  if (outcome == kOutcomeInstalled || outcome == kOutcomeUninstalled) {
    quiet = alert == "1" || alert == "2";
    if (ui_type_ == 1) {
      text = outcome == kOutcomeUninstalled ? IDS_UNINSTALL_COMPLETED : IDS_SETUP_COMPLETED;
    } else {
      // The single-list types name their own kind of run, whatever the outcome.
      text = ui_type_ == 3 ? IDS_UNINSTALL_COMPLETED : IDS_SETUP_COMPLETED;
    }
  } else if (outcome == kOutcomeNothingToDo) {
    quiet = alert == "1" || alert == "3";
    text = text_id;
  } else {
    quiet = alert == "1" || alert == "2";
    // Runs with failures still get the completed text; the failures were already listed in the
    // error report.
    text = ui_type_ == 3 ? IDS_UNINSTALL_COMPLETED : IDS_SETUP_COMPLETED;
  }
  if (!quiet) Show(LoadUiText(text), MB_OK | MB_ICONINFORMATION);
  busy_ = false;
  EnableButtons(true);
  // Nothing-to-do does not replace an earlier outcome, so closing afterwards still reports earlier
  // failures.
  if (outcome != kOutcomeNothingToDo) last_outcome_ = outcome;
  bool failures = outcome != kOutcomeInstalled && outcome != kOutcomeUninstalled && outcome != kOutcomeNothingToDo;
  // The single-list types end at once on failures and hand the outcome to the library; type 1
  // stays open for another try.
  if (failures && ui_type_ != 1) Finish(outcome);
}

// Closing while a worker runs would free the rows under it; the close
// waits for the completion instead. The result is the last run's outcome,
// so that the library hears of failures ("nothing to do" is not one), or
// the failure to read the setup info when there was no run.
void InstallDialog::OnClose() {
  if (busy_) return;
  Finish(last_outcome_);
}

void InstallDialog::Finish(int result) {
  // Runs only once: the first result sticks, and later calls are ignored.
  if (finished_) return;
  finished_ = true;
  result_ = result;
  DestroyWindow(window_);
  // Cleared so that the loop and PreTranslate stop using the destroyed window.
  window_ = NULL;
  // Wakes GetMessageW in Run, which otherwise could wait for another message before it sees
  // finished_.
  PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
}

void InstallDialog::EnableButtons(bool enable) {
  EnableWindow(Item(IDC_INSTALL_BUTTON), enable);
  EnableWindow(Item(IDC_UNINSTALL_BUTTON), enable);
}

// The bar moves in small steps so that the eye can follow it.
void InstallDialog::MoveBar(int id, int target) {
  HWND bar = Item(id);
  int position = static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0));
  // Steps of 4 with 5 ms pauses: from 0 to 22 the bar shows 4, 8, 12, 16 and 20, then 22.
  int step = target > position ? 4 : -4;
  while ((step > 0 && position + step < target) || (step < 0 && position + step > target)) {
    position += step;
    SendMessageW(bar, PBM_SETPOS, position, 0);
    UpdateWindow(bar);
    Sleep(5);
  }
  SendMessageW(bar, PBM_SETPOS, target, 0);
}

void InstallDialog::DrawButton(const DRAWITEMSTRUCT& item) {
  bool pressed = (item.itemState & ODS_SELECTED) != 0;
  bool disabled = (item.itemState & ODS_DISABLED) != 0;
  // Disabled buttons are grey, and the close button has its own face colour.
  COLORREF face = disabled ? RGB(176, 184, 196) : item.CtlID == IDC_CLOSE_BUTTON ? RGB(96, 104, 120) : RGB(30, 86, 160);
  RECT area = item.rcItem;
  {
    ScopedBrush brush(CreateSolidBrush(face));
    ScopedPen pen(CreatePen(PS_SOLID, 1, pressed ? RGB(0, 0, 0) : RGB(200, 210, 225)));
    HGDIOBJ old_brush = SelectObject(item.hDC, brush.Get());
    HGDIOBJ old_pen = SelectObject(item.hDC, pen.Get());
    // The corners outside the rounded rectangle keep the dialog's face colour.
    FillRect(item.hDC, &area, GetSysColorBrush(COLOR_BTNFACE));
    RoundRect(item.hDC, area.left, area.top, area.right, area.bottom, Scaled(8), Scaled(8));
    SelectObject(item.hDC, old_brush);
    SelectObject(item.hDC, old_pen);
  }
  wchar_t text[128] = L"";
  GetWindowTextW(item.hwndItem, text, 128);
  // Pressed text shifts by one pixel, as on a standard push button.
  if (pressed) OffsetRect(&area, 1, 1);
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, disabled ? RGB(230, 230, 230) : RGB(255, 255, 255));
  DrawTextW(item.hDC, text, -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (item.itemState & ODS_FOCUS) {
    InflateRect(&area, -Scaled(3), -Scaled(3));
    DrawFocusRect(item.hDC, &area);
  }
}

// The status column shows its icon group before the text.
LRESULT InstallDialog::OnListDraw(NMLVCUSTOMDRAW* draw) {
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      // Asks for item and then sub-item notifications, so that only the status column is drawn
      // here.
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
      return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
      break;
    default:
      return CDRF_DODEFAULT;
  }
  if (draw->iSubItem != 1) return CDRF_DODEFAULT;
  HWND view = draw->nmcd.hdr.hwndFrom;
  int index = static_cast<int>(draw->nmcd.dwItemSpec);
  ModuleRow* row = reinterpret_cast<ModuleRow*>(draw->nmcd.lItemlParam);
  if (row == nullptr) return CDRF_DODEFAULT;
  RECT area = {};
  // For LVM_GETSUBITEMRECT, top carries the sub-item index (1, the status column) and left carries
  // the part wanted.
  area.top = 1;
  area.left = LVIR_BOUNDS;
  if (!SendMessageW(view, LVM_GETSUBITEMRECT, index, reinterpret_cast<LPARAM>(&area))) return CDRF_DODEFAULT;
  bool selected = ListView_GetItemState(view, index, LVIS_SELECTED) != 0;
  HDC dc = draw->nmcd.hdc;
  // The whole cell is painted here because default drawing is skipped.
  FillRect(dc, &area, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));

  // Rows are indexed by the group from IconGroupOfStatus; the first column is the normal colour
  // and the second the colour on a selected row.
  static const COLORREF kGroupColours[][2] = {
      {RGB(128, 128, 128), RGB(255, 255, 255)},  // none
      {RGB(208, 48, 48), RGB(255, 200, 200)},    // needs action
      {RGB(40, 150, 60), RGB(200, 255, 210)},    // present
      {RGB(40, 100, 210), RGB(200, 220, 255)},   // busy
      {RGB(120, 120, 120), RGB(230, 230, 230)},  // removed
  };
  int group = IconGroupOfStatus(row->module->statusMessage);
  // The icon's side is the cell height less 6, at most 12 scaled pixels: a 17-pixel row gives 11.
  int size = (area.bottom - area.top) - 6;
  if (size > Scaled(12)) size = Scaled(12);
  RECT icon = {area.left + Scaled(4), area.top + (area.bottom - area.top - size) / 2, 0, 0};
  icon.right = icon.left + size;
  icon.bottom = icon.top + size;
  if (group != kIconNone) {
    ScopedBrush brush(CreateSolidBrush(kGroupColours[group][selected ? 1 : 0]));
    HGDIOBJ old_brush = SelectObject(dc, brush.Get());
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
    // The removed group is drawn as a bar 3 pixels high across the middle; the other groups are
    // drawn as discs.
    if (group == kIconRemoved) {
      Rectangle(dc, icon.left, icon.top + size / 2 - 1, icon.right, icon.top + size / 2 + 2);
    } else {
      Ellipse(dc, icon.left, icon.top, icon.right, icon.bottom);
    }
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
  }
  std::wstring text = LoadUiText(static_cast<unsigned long>(row->module->statusMessage));
  RECT text_area = area;
  text_area.left = icon.right + Scaled(4);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  DrawTextW(dc, text.c_str(), -1, &text_area, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  // CDRF_SKIPDEFAULT keeps the list view from drawing over the cell.
  return CDRF_SKIPDEFAULT;
}

void InstallDialog::PaintBand(HDC dc) {
  RECT band;
  GetClientRect(window_, &band);
  // The band is the top strip of kDragBandHeight pixels, the same strip WM_LBUTTONDOWN drags by.
  band.bottom = Scaled(kDragBandHeight);
  {
    ScopedBrush brush(CreateSolidBrush(RGB(24, 64, 128)));
    FillRect(dc, &band, brush.Get());
  }
  if (title_image_) {
    // The site's banner from the top left, at its own size on a 96 DPI
    // screen and scaled like the rest of the dialog on others, cut to the
    // band.
    BITMAP size = {};
    GetObjectW(title_image_.Get(), sizeof(size), &size);
    ScopedMemoryDc memory(CreateCompatibleDC(dc));
    HGDIOBJ old_bitmap = SelectObject(memory.Get(), title_image_.Get());
    // SaveDC and RestoreDC undo the clip, so that it does not outlast this paint.
    int saved = SaveDC(dc);
    IntersectClipRect(dc, band.left, band.top, band.right, band.bottom);
    if (dpi_ == 96) {
      // At 96 DPI the image is copied at its own size, and whatever lies outside the clip is cut
      // off.
      BitBlt(dc, 0, 0, size.bmWidth, size.bmHeight, memory.Get(), 0, 0, SRCCOPY);
    } else {
      // HALFTONE stretching requires the brush origin to be set again afterwards.
      SetStretchBltMode(dc, HALFTONE);
      SetBrushOrgEx(dc, 0, 0, NULL);
      StretchBlt(dc, 0, 0, Scaled(size.bmWidth), Scaled(size.bmHeight), memory.Get(), 0, 0, size.bmWidth, size.bmHeight,
                 SRCCOPY);
    }
    RestoreDC(dc, saved);
    SelectObject(memory.Get(), old_bitmap);
    return;
  }
  // Without a title image, the name and any version are drawn in the bold band font, or in the
  // DC's own font when that font could not be made.
  HGDIOBJ old_font = band_font_ ? SelectObject(dc, band_font_.Get()) : NULL;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  band.left += Scaled(12);
  std::wstring title = L"Corvale";
  if (!product_version_.empty()) title += L"  " + product_version_;
  DrawTextW(dc, title.c_str(), -1, &band, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (old_font != NULL) SelectObject(dc, old_font);
}

}  // namespace

int RunInstallDialog(const ParameterMap& parameters) {
  // Constructing the dialog and running it are wrapped, so an allocation failure outside the
  // dialog procedure ends with -1.
  try {
    InstallDialog dialog(parameters);
    return dialog.Run();
  } catch (...) {  // std::bad_alloc
    OutputDebugStringW(L"[Skellan] dialog ran out of memory\n");
    return -1;
  }
}

}  // namespace corvale
