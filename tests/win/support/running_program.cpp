/*
 * Starts a program and keeps it alive for an object's lifetime. It also ends leftover processes by
 * file name. The constructor waits until IsProcessRunning finds the path. The destructor
 * terminates the process and waits up to five seconds for it to go.
 */
#include "tests/win/support/running_program.h"

#include <windows.h>
#include <tlhelp32.h>

#include <vector>

#include "core/win/process_list.h"
#include "core/win/wide_text.h"

namespace corvale {
namespace test_support {

RunningProgram::RunningProgram(const std::string& path) {
  STARTUPINFOW startup;
  ZeroMemory(&startup, sizeof(startup));
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info;
  ZeroMemory(&info, sizeof(info));
  // The path is quoted so that spaces survive; 60 is the only argument.
  std::wstring line = L"\"" + ToWide(path) + L"\" 60";
  std::vector<wchar_t> buffer(line.begin(), line.end());
  buffer.push_back(L'\0');
  // On failure process_ stays empty, so Started() is false and the destructor does nothing.
  if (!CreateProcessW(NULL, &buffer[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup, &info)) return;
  process_.Reset(info.hProcess);
  CloseHandle(info.hThread);
  // Process checks look for it in the process list: wait until it shows.
  for (int i = 0; i < 200 && !IsProcessRunning(path); ++i) Sleep(50);
}

RunningProgram::~RunningProgram() {
  if (!process_) return;
  TerminateProcess(process_.Get(), 0);
  WaitForSingleObject(process_.Get(), 5000);
}

void EndProgramsNamed(const std::string& file_name) {
  const std::wstring wanted = ToWide(file_name);
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  PROCESSENTRY32W entry;
  entry.dwSize = sizeof(entry);
  // Walks a snapshot taken once; processes started after it are not seen.
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    // Compares only the executable file name, ignoring letter case.
    if (lstrcmpiW(entry.szExeFile, wanted.c_str()) != 0) continue;
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID);
    // Processes that can't be opened for termination are skipped.
    if (process == NULL) continue;
    TerminateProcess(process, 1);
    CloseHandle(process);
  }
  CloseHandle(snapshot);
}

}  // namespace test_support
}  // namespace corvale
