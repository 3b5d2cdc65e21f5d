/*
 * Drives the install manager's dialog in another process. ManagerRun starts CorvaleAdm.exe from
 * its own thread as a debuggee and pumps its debug events there, appending each string to
 * debug_text_ under lock_. The constructor waits on started_ so that process_ and pid_ are settled
 * before it returns. Dialog then looks for a visible window with the manager's title owned by that
 * pid. ItemText, ReadRows and SetTicked pass LVITEMW blocks through RemoteBlock memory in the
 * target process, since list-view messages take pointers valid there.
 */
#include "tests/win/support/install_dialog_driver.h"

#include <commctrl.h>

#include "core/win/wide_text.h"
#include "tests/win/support/debug_output.h"
#include "tests/win/support/test_paths.h"

namespace corvale {
namespace test_support {

const wchar_t kManagerDialogTitle[] = L"Corvale - Module Install Solution";

namespace {

// The wait, in milliseconds, for the start signal, for the pumping thread at teardown and for the
// dialog to appear.
const DWORD kPatience = 60000;

}  // namespace

RemoteBlock::RemoteBlock(HANDLE process, size_t size) : process_(process) {
  // address_ is NULL when the allocation fails; callers check address().
  address_ = VirtualAllocEx(process, NULL, size, MEM_COMMIT, PAGE_READWRITE);
}

RemoteBlock::~RemoteBlock() {
  if (address_ != NULL) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
}

bool RemoteBlock::Write(const void* data, size_t size, size_t offset) {
  SIZE_T done = 0;
  // Succeeds only when the whole size was written; offset is counted in bytes from the block's
  // start.
  return WriteProcessMemory(process_, static_cast<char*>(address_) + offset, data, size, &done) && done == size;
}

bool RemoteBlock::Read(void* data, size_t size, size_t offset) {
  SIZE_T done = 0;
  return ReadProcessMemory(process_, static_cast<char*>(address_) + offset, data, size, &done) && done == size;
}

ManagerRun::ManagerRun(const std::string& parameters) : parameters_(parameters) {
  InitializeCriticalSection(&lock_);
  started_ = CreateEventW(NULL, TRUE, FALSE, NULL);
  thread_ = CreateThread(NULL, 0, ThreadMain, this, 0, NULL);
  // Blocks, up to kPatience, until Run has stored the process handle and id or has given up.
  WaitForSingleObject(started_, kPatience);
}

ManagerRun::~ManagerRun() {
  // A manager still running is terminated first, so its exit event ends the pump and the thread
  // can be joined.
  if (process_ != NULL && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) TerminateProcess(process_, 1);
  WaitForSingleObject(thread_, kPatience);
  CloseHandle(thread_);
  CloseHandle(started_);
  if (process_ != NULL) CloseHandle(process_);
  DeleteCriticalSection(&lock_);
}

bool ManagerRun::Ended(DWORD wait_ms) const {
  return process_ != NULL && WaitForSingleObject(process_, wait_ms) == WAIT_OBJECT_0;
}

std::string ManagerRun::DebugText() {
  EnterCriticalSection(&lock_);
  std::string text = debug_text_;
  LeaveCriticalSection(&lock_);
  return text;
}

HWND ManagerRun::Dialog() {
  for (DWORD waited = 0; waited < kPatience; waited += 100) {
    HWND found = NULL;
    // Among all top-level windows with the title, the last visible one owned by pid_ is kept.
    for (HWND window = FindWindowW(NULL, kManagerDialogTitle); window != NULL;
         window = FindWindowExW(NULL, window, NULL, kManagerDialogTitle)) {
      DWORD owner = 0;
      GetWindowThreadProcessId(window, &owner);
      if (owner == pid_ && IsWindowVisible(window)) found = window;
    }
    if (found != NULL) return found;
    // Gives up early once the process has exited.
    if (Ended(0)) return NULL;
    Sleep(100);
  }
  return NULL;
}

DWORD WINAPI ManagerRun::ThreadMain(void* self) {
  static_cast<ManagerRun*>(self)->Run();
  return 0;
}

void ManagerRun::Run() {
  // The program path is quoted; the parameters follow as they are.
  std::wstring command = L"\"" + ToWide(BinaryDirectory()) + L"\\CorvaleAdm.exe\" " + ToWide(parameters_);
  std::vector<wchar_t> line(command.begin(), command.end());
  line.push_back(L'\0');
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  // DEBUG_ONLY_THIS_PROCESS makes this thread the debugger, so only this thread may pump the
  // events below.
  if (!CreateProcessW(NULL, line.data(), NULL, NULL, FALSE, DEBUG_ONLY_THIS_PROCESS, NULL, NULL, &startup,
                      &info)) {
    SetEvent(started_);
    return;
  }
  CloseHandle(info.hThread);
  process_ = info.hProcess;
  pid_ = info.dwProcessId;
  SetEvent(started_);
  // Runs until the manager exits or two minutes pass with no debug event.
  PumpDebugEvents(process_, 120000, [this](const std::string& text) {
    EnterCriticalSection(&lock_);
    // Strings are joined with no separator between them.
    debug_text_ += text;
    LeaveCriticalSection(&lock_);
  });
}

std::string ItemText(HANDLE process, HWND list, int item, int sub_item) {
  const size_t kChars = 512;
  RemoteBlock block(process, sizeof(LVITEMW) + kChars * sizeof(wchar_t));
  if (block.address() == NULL) return "(no remote memory)";
  LVITEMW request = {};
  request.iSubItem = sub_item;
  request.cchTextMax = kChars;
  // The text buffer sits right after the LVITEMW in the same remote block, so the pointer is
  // computed in the target's address space.
  request.pszText = reinterpret_cast<wchar_t*>(static_cast<char*>(block.address()) + sizeof(LVITEMW));
  block.Write(&request, sizeof(request));
  // LVM_GETITEMTEXTW returns the number of characters it copied.
  LRESULT length = SendMessageW(list, LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(block.address()));
  std::wstring text(kChars, L'\0');
  block.Read(&text[0], kChars * sizeof(wchar_t), sizeof(LVITEMW));
  // Trims to that count; for example, a 7-character name leaves 7 of the 512 characters read back.
  text.resize(static_cast<size_t>(length));
  return ToNarrow(text);
}

std::vector<Row> ReadRows(HANDLE process, HWND list) {
  std::vector<Row> rows;
  int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int item = 0; item < count; ++item) {
    Row row;
    row.name = ItemText(process, list, item, 0);
    row.status = ItemText(process, list, item, 1);
    // The state image index sits in bits 12 to 15. Index 2 is read as ticked, matching what
    // SetTicked writes.
    row.ticked = (SendMessageW(list, LVM_GETITEMSTATE, item, LVIS_STATEIMAGEMASK) >> 12) == 2;
    rows.push_back(row);
  }
  return rows;
}

std::string Describe(const std::vector<Row>& rows) {
  std::string text;
  for (const Row& row : rows) text += row.name + "|" + row.status + "|" + (row.ticked ? "x" : "-") + "\n";
  return text;
}

void SetTicked(HANDLE process, HWND list, int item, bool ticked) {
  RemoteBlock block(process, sizeof(LVITEMW));
  LVITEMW request = {};
  request.stateMask = LVIS_STATEIMAGEMASK;
  // INDEXTOSTATEIMAGEMASK shifts the index into those bits; for example, 2 becomes 0x2000, and 1
  // becomes 0x1000 for unticked.
  request.state = INDEXTOSTATEIMAGEMASK(ticked ? 2 : 1);
  block.Write(&request, sizeof(request));
  SendMessageW(list, LVM_SETITEMSTATE, item, reinterpret_cast<LPARAM>(block.address()));
}

std::string WindowText(HWND window) {
  wchar_t text[512] = L"";
  // At most 511 characters and the NUL are copied.
  GetWindowTextW(window, text, 512);
  return ToNarrow(std::wstring(text));
}

}  // namespace test_support
}  // namespace corvale
