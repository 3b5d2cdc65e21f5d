// googletest's Notification is written with std::mutex, which the win32
// thread model lacks; this one does the same with a manual-reset event.
// Force-included ahead of gtest with GTEST_HAS_NOTIFICATION_ set.
#ifndef CORVALE_TESTS_WIN_SUPPORT_WIN32_NOTIFICATION_H
#define CORVALE_TESTS_WIN_SUPPORT_WIN32_NOTIFICATION_H

#include <windows.h>

namespace testing {
namespace internal {

class Notification {
 public:
  Notification() : event_(CreateEventA(NULL, TRUE, FALSE, NULL)) {}
  ~Notification() { CloseHandle(event_); }
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;
  void Notify() { SetEvent(event_); }
  void WaitForNotification() { WaitForSingleObject(event_, INFINITE); }

 private:
  HANDLE event_;
};

}  // namespace internal
}  // namespace testing

#endif
