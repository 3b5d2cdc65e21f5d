/*
 * Locates the folder of the running test program and its fixtures. It also runs a helper program
 * with its standard output and error captured through one pipe. RunCaptured reads the pipe to its
 * end before it waits on the process, so timeout_ms starts counting only after the output has
 * closed.
 */
#include "tests/win/support/fixture_files.h"

#include <windows.h>

#include <vector>

#include "core/win/scoped_handles.h"
#include "core/win/wide_text.h"

namespace corvale {
namespace testing_support {

std::string TestBinDir() {
  wchar_t path[MAX_PATH + 1] = {0};
  // GetModuleFileNameW with NULL gives the test executable's path. The extra zeroed slot keeps the
  // buffer terminated even when the path is cut at MAX_PATH.
  GetModuleFileNameW(NULL, path, MAX_PATH);
  std::string narrow = ToNarrow(path, MAX_PATH);
  // Cuts at the last backslash; for example, C:\t\bin\tests.exe gives C:\t\bin.
  return narrow.substr(0, narrow.rfind('\\'));
}

std::string FixturePath(const std::string& name) { return TestBinDir() + "\\fixtures\\" + name; }

std::string RunCaptured(const std::string& command_line, unsigned timeout_ms, int* exit_code) {
  *exit_code = -1;
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), NULL, TRUE};
  ScopedHandleObject read_end;
  ScopedHandleObject write_end;
  if (!CreatePipe(read_end.Receive(), write_end.Receive(), &inherit, 0)) return std::string();
  // The parent's read end is kept out of the child, so the pipe closes when the child's write
  // handles do.
  SetHandleInformation(read_end.Get(), HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup;
  ZeroMemory(&startup, sizeof(startup));
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write_end.Get();
  startup.hStdError = write_end.Get();
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION info;
  ZeroMemory(&info, sizeof(info));
  std::wstring line = ToWide(command_line);
  // CreateProcessW may write into its command line, so it gets a modifiable, NUL-terminated copy.
  std::vector<wchar_t> buffer(line.begin(), line.end());
  buffer.push_back(L'\0');
  if (!CreateProcessW(NULL, &buffer[0], NULL, NULL, TRUE, 0, NULL, NULL, &startup, &info)) {
    return std::string();
  }
  ScopedHandleObject process(info.hProcess);
  ScopedHandleObject thread(info.hThread);
  // Dropping the parent's write end here lets ReadFile reach end of file once the child has let go
  // of its copy.
  write_end.Reset();

  std::string output;
  char chunk[512];
  DWORD got = 0;
  while (ReadFile(read_end.Get(), chunk, sizeof(chunk), &got, NULL) && got > 0) output.append(chunk, got);
  // Only a process that ended within timeout_ms reports a code; otherwise *exit_code stays -1.
  if (WaitForSingleObject(process.Get(), timeout_ms) == WAIT_OBJECT_0) {
    DWORD code = 0;
    GetExitCodeProcess(process.Get(), &code);
    *exit_code = static_cast<int>(code);
  }
  return output;
}

}  // namespace testing_support
}  // namespace corvale
