/*
 * Runs a command whose standard input comes from a temporary file, with its output and errors
 * collected in another temporary file, and waits up to a time limit. The process's output is
 * returned as a string and its exit code through a pointer.
 */
#include "tests/win/support/child_process.h"

#include <windows.h>

#include <cstdio>

#include "core/win/scoped_handles.h"
#include "tests/win/support/test_files.h"

namespace corvale {
namespace test_support {

namespace {

// GetTempFileNameA with 0 creates an empty file under a unique name, so the path already exists
// when it is returned.
std::string TempFile(const char* prefix) {
  char folder[MAX_PATH + 1] = {0};
  char path[MAX_PATH + 1] = {0};
  GetTempPathA(MAX_PATH, folder);
  GetTempFileNameA(folder, prefix, 0, path);
  return path;
}

}  // namespace

std::string RunWithInput(const std::string& command_line, const std::string& input, unsigned timeout_ms,
                         int* exit_code) {
  *exit_code = -1;
  std::string in_path = TempFile("cin");
  std::string out_path = TempFile("cou");
  if (!WriteWholeFile(in_path, input)) return std::string();

  // Inheritable handles, together with TRUE for inheritance in CreateProcessA, let the child use
  // these files as its standard handles.
  SECURITY_ATTRIBUTES inherit = {sizeof(SECURITY_ATTRIBUTES), NULL, TRUE};
  std::string output;
  {
    ScopedFile in(CreateFileA(in_path.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING, 0, NULL));
    ScopedFile out(CreateFileA(out_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, NULL));
    if (!in.Valid() || !out.Valid()) return std::string();

    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.Get();
    startup.hStdOutput = out.Get();
    startup.hStdError = out.Get();
    PROCESS_INFORMATION process;
    // CreateProcessA may write into the command-line buffer, so it is given a writable copy.
    std::string line = command_line;
    if (!CreateProcessA(NULL, &line[0], NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process)) return std::string();
    ScopedHandleObject process_handle(process.hProcess);
    ScopedHandleObject thread_handle(process.hThread);
    // On time-out the child is killed and then waited on briefly, so it has stopped writing to the
    // output file before the file is read.
    if (WaitForSingleObject(process.hProcess, timeout_ms) != WAIT_OBJECT_0) {
      TerminateProcess(process.hProcess, 1);
      WaitForSingleObject(process.hProcess, 5000);
    } else {
      DWORD code = 0;
      GetExitCodeProcess(process.hProcess, &code);
      *exit_code = static_cast<int>(code);
    }
  }
  // The output is read only after the block has ended the scope of the file and process handle
  // holders.
  output = ReadWholeFile(out_path);
  DeleteFileA(in_path.c_str());
  DeleteFileA(out_path.c_str());
  return output;
}

}  // namespace test_support
}  // namespace corvale
