// Starts a program through the shell, elevated ("runas") from Windows Vista
// on, and optionally waits for it to end.
#ifndef CORVALE_CORE_WIN_START_PROGRAM_H
#define CORVALE_CORE_WIN_START_PROGRAM_H

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "core/win/scoped_handles.h"

namespace corvale {

// The shell-start options of every program the products start: the process
// handle is handed back, the start is finished before ShellExecuteEx returns
// (the calling thread may end right after), and the shell shows no error
// dialog of its own.
const ULONG kShellStartFlags = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;

// One start through ShellExecuteEx. The strings are the caller's and must
// outlive the call; a null one is left out (a null verb: the file's default
// verb).
struct ShellStart {
  const wchar_t* verb = NULL;
  const wchar_t* file = NULL;
  const wchar_t* parameters = NULL;
  const wchar_t* directory = NULL;
  HWND owner = NULL;  // the window a prompt of the shell belongs to
  int show = SW_SHOWNORMAL;
  ULONG flags = kShellStartFlags;
};

// False when ShellExecuteEx fails. `process` gets the new process, or stays
// empty when the shell handed back none (a running instance took the start).
bool StartThroughShell(const ShellStart& start, ScopedHandleObject* process);

enum StartProgramResult {
  kStartProgramOk = 0,
  kStartProgramNoDirectory = -3,  // the path has no backslash
  kStartProgramFailed = -4,
  kStartProgramTimedOut = -5,     // still running after the wait, or its end cannot be awaited
};

// Waits in steps of one second, at most `wait_seconds` steps, when `wait` is
// set. A start that gave no process handle cannot be awaited: -5.
int StartProgram(const std::string& path, const std::string& parameters, bool wait, int wait_seconds);

// The waiting half of StartProgram, for a process the shell has started
// (null when it handed back none).
int AwaitStartedProgram(HANDLE process, int wait_seconds);

// Starts without waiting and hands the new process to the caller, who can
// then tell a program that ended from one still at work. `process` stays
// empty when the shell handed the start to a running instance.
int StartProgramDetached(const std::string& path, const std::string& parameters, ScopedHandleObject* process);

}  // namespace corvale

#endif
