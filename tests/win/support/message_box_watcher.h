// Observes message boxes while a test runs: a background thread finds each
// message box of this process with the given caption, records its text and
// style and presses its default button, so a modal box never blocks a test.
#ifndef CORVALE_TESTS_WIN_SUPPORT_MESSAGE_BOX_WATCHER_H
#define CORVALE_TESTS_WIN_SUPPORT_MESSAGE_BOX_WATCHER_H

#include <windows.h>

#include <string>
#include <vector>

namespace corvale {
namespace test_support {

struct SeenBox {
  std::string caption;
  std::string text;
  bool has_error_icon;
};

// Finds a top-level message box (dialog class "#32770") with the caption in
// process `pid` (0: any process); returns null when there is none.
HWND FindMessageBox(const std::string& caption, DWORD pid);
// Text of a message box's static text control.
std::string MessageBoxText(HWND box);
// Presses the box's OK (or the first of Yes/Cancel/No) button.
void DismissMessageBox(HWND box);

class MessageBoxWatcher {
 public:
  // Watches this process's boxes, or with `any_process` those of every
  // process of the session (a child program's, for instance).
  explicit MessageBoxWatcher(const std::string& caption, bool any_process = false);
  ~MessageBoxWatcher();
  MessageBoxWatcher(const MessageBoxWatcher&) = delete;
  MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;

  // The boxes seen so far, oldest first.
  std::vector<SeenBox> Seen();
  // Clears the record.
  void Clear();

 private:
  static unsigned __stdcall ThreadMain(void* self);
  void Run();

  std::string caption_;
  DWORD pid_;  // 0: any process
  CRITICAL_SECTION lock_;
  std::vector<SeenBox> seen_;
  HANDLE stop_;
  HANDLE thread_;
};

}  // namespace test_support
}  // namespace corvale

#endif
