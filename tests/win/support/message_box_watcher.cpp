/*
 * Finds, reads and dismisses message boxes, and runs a background thread that does so repeatedly.
 * FindMessageBox enumerates top-level windows through FindBoxProc, matching dialog class,
 * visibility, owning process and exact caption. MessageBoxWatcher::Run polls until stop_ is set,
 * appends each box it saw to seen_ under lock_, presses a button and then waits for the box to go.
 * Seen and Clear use the same lock from the test's thread.
 */
#include "tests/win/support/message_box_watcher.h"

#include <process.h>

namespace corvale {
namespace test_support {

namespace {

struct FindRequest {
  const std::string* caption;
  DWORD pid;
  HWND found;
};

BOOL CALLBACK FindBoxProc(HWND window, LPARAM param) {
  FindRequest* request = reinterpret_cast<FindRequest*>(param);
  char class_name[64] = {0};
  GetClassNameA(window, class_name, sizeof(class_name) - 1);
  // Windows of other classes and hidden dialogs are skipped.
  if (lstrcmpA(class_name, "#32770") != 0 || !IsWindowVisible(window)) return TRUE;
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  // A pid of 0 matches every process.
  if (request->pid != 0 && owner != request->pid) return TRUE;
  char title[512] = {0};
  GetWindowTextA(window, title, sizeof(title) - 1);
  // The comparison is exact, so a longer title that contains the caption does not match.
  if (*request->caption != title) return TRUE;
  request->found = window;
  // Returning FALSE stops the enumeration at the first match.
  return FALSE;
}

}  // namespace

HWND FindMessageBox(const std::string& caption, DWORD pid) {
  FindRequest request = {&caption, pid, NULL};
  EnumWindows(FindBoxProc, reinterpret_cast<LPARAM>(&request));
  return request.found;
}

std::string MessageBoxText(HWND box) {
  std::string text(65536, '\0');
  // Reads the child control with ID 0xFFFF, up to 65534 characters; a missing control or failure
  // gives an empty string.
  int length = GetDlgItemTextA(box, 0xFFFF, &text[0], static_cast<int>(text.size()) - 1);
  text.resize(length > 0 ? static_cast<size_t>(length) : 0);
  return text;
}

void DismissMessageBox(HWND box) {
  // The first button present in this order is clicked, so a Yes/No box gets Yes and an OK/Cancel
  // box gets OK.
  const int buttons[] = {IDOK, IDYES, IDCANCEL, IDNO};
  for (int id : buttons) {
    HWND button = GetDlgItem(box, id);
    if (button != NULL) {
      SendMessageA(button, BM_CLICK, 0, 0);
      return;
    }
  }
  // With none of these buttons present, the box is asked to close.
  PostMessageA(box, WM_CLOSE, 0, 0);
}

// stop_ is a manual-reset event, so once set it stays signalled for every later wait in Run.
MessageBoxWatcher::MessageBoxWatcher(const std::string& caption, bool any_process)
    : caption_(caption), pid_(any_process ? 0 : GetCurrentProcessId()), stop_(CreateEventA(NULL, TRUE, FALSE, NULL)), thread_(NULL) {
  InitializeCriticalSection(&lock_);
  // The lock is initialised before the thread starts, because Run uses it.
  thread_ = reinterpret_cast<HANDLE>(_beginthreadex(NULL, 0, ThreadMain, this, 0, NULL));
}

MessageBoxWatcher::~MessageBoxWatcher() {
  SetEvent(stop_);
  if (thread_ != NULL) {
    // Waits for Run to finish its current pass, which may include up to a second spent waiting for
    // a box to close.
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
  }
  CloseHandle(stop_);
  DeleteCriticalSection(&lock_);
}

std::vector<SeenBox> MessageBoxWatcher::Seen() {
  EnterCriticalSection(&lock_);
  std::vector<SeenBox> copy = seen_;
  LeaveCriticalSection(&lock_);
  return copy;
}

void MessageBoxWatcher::Clear() {
  EnterCriticalSection(&lock_);
  seen_.clear();
  LeaveCriticalSection(&lock_);
}

unsigned __stdcall MessageBoxWatcher::ThreadMain(void* self) {
  static_cast<MessageBoxWatcher*>(self)->Run();
  return 0;
}

void MessageBoxWatcher::Run() {
  // Checks about every 20 ms until the destructor sets stop_.
  while (WaitForSingleObject(stop_, 20) == WAIT_TIMEOUT) {
    HWND box = FindMessageBox(caption_, pid_);
    if (box == NULL) continue;
    SeenBox seen;
    // The recorded caption is the one searched for, which equals the box title exactly.
    seen.caption = caption_;
    seen.text = MessageBoxText(box);
    // The icon is a visible static control with SS_ICON beside the text
    // (a box without icon may keep an empty or hidden one).
    seen.has_error_icon = false;
    for (HWND child = GetWindow(box, GW_CHILD); child != NULL; child = GetWindow(child, GW_HWNDNEXT)) {
      if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && IsWindowVisible(child) &&
          SendMessageA(child, STM_GETICON, 0, 0) != 0) {
        // Set for any visible SS_ICON static that holds an icon.
        seen.has_error_icon = true;
      }
    }
    EnterCriticalSection(&lock_);
    seen_.push_back(seen);
    LeaveCriticalSection(&lock_);
    // The box is recorded before it is dismissed. The loop after this waits up to 100 × 10 ms for
    // the window to vanish, so the same box is not recorded twice.
    DismissMessageBox(box);
    // Wait for the box to go before looking again.
    for (int i = 0; i < 100 && IsWindow(box); ++i) Sleep(10);
  }
}

}  // namespace test_support
}  // namespace corvale
