// Drives the install manager's dialog from another process: CorvaleAdm.exe
// run with this process as its debugger (its "[Skellan] ..." lines read as
// they come), its dialog found by title, and its list views read and ticked
// across the process boundary.
#ifndef CORVALE_TESTS_WIN_SUPPORT_INSTALL_DIALOG_DRIVER_H
#define CORVALE_TESTS_WIN_SUPPORT_INSTALL_DIALOG_DRIVER_H

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace corvale {
namespace test_support {

// The title of the install manager's dialog (English string table).
extern const wchar_t kManagerDialogTitle[];

// A 32-bit list view of another process answers item queries only with
// pointers into its own address space, so the item block travels there.
class RemoteBlock {
 public:
  RemoteBlock(HANDLE process, size_t size);
  ~RemoteBlock();
  RemoteBlock(const RemoteBlock&) = delete;
  RemoteBlock& operator=(const RemoteBlock&) = delete;
  void* address() const { return address_; }
  bool Write(const void* data, size_t size, size_t offset = 0);
  bool Read(void* data, size_t size, size_t offset = 0);

 private:
  HANDLE process_;
  void* address_;
};

// CorvaleAdm.exe from the bin folder, run with `parameters` under this test
// as its debugger, so that its debug output can be read; a thread of its own
// waits for the debug events, as only the thread that started the process
// may.
class ManagerRun {
 public:
  explicit ManagerRun(const std::string& parameters);
  ~ManagerRun();
  ManagerRun(const ManagerRun&) = delete;
  ManagerRun& operator=(const ManagerRun&) = delete;

  HANDLE process() const { return process_; }
  DWORD pid() const { return pid_; }
  bool Ended(DWORD wait_ms) const;
  std::string DebugText();
  // The dialog window of this process, waiting (a minute at most) for it to
  // appear; NULL when it does not or the process ends.
  HWND Dialog();

 private:
  static DWORD WINAPI ThreadMain(void* self);
  void Run();

  std::string parameters_;
  CRITICAL_SECTION lock_;
  HANDLE started_;
  HANDLE thread_;
  HANDLE process_ = NULL;
  DWORD pid_ = 0;
  std::string debug_text_;
};

// One list-view row: its name and status columns and its tick box.
struct Row {
  std::string name;
  std::string status;
  bool ticked;
};

std::string ItemText(HANDLE process, HWND list, int item, int sub_item);
std::vector<Row> ReadRows(HANDLE process, HWND list);
// "name|status|x" (ticked) or "...|-" a row, one a line.
std::string Describe(const std::vector<Row>& rows);
void SetTicked(HANDLE process, HWND list, int item, bool ticked);
std::string WindowText(HWND window);

}  // namespace test_support
}  // namespace corvale

#endif
