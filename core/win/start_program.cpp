#include "core/win/start_program.h"

#include <windows.h>
#include <shellapi.h>

#include "core/win/os_info.h"
#include "core/win/scoped_handles.h"
#include "core/win/wide_text.h"

namespace corvale {

bool StartThroughShell(const ShellStart& start, ScopedHandleObject* process) {
  process->Reset();
  SHELLEXECUTEINFOW info;
  ZeroMemory(&info, sizeof(info));
  info.cbSize = sizeof(info);  // 60 bytes
  info.fMask = start.flags;
  info.hwnd = start.owner;
  info.lpVerb = start.verb;
  info.lpFile = start.file;
  info.lpParameters = start.parameters;
  info.lpDirectory = start.directory;
  info.nShow = start.show;
  if (!ShellExecuteExW(&info)) return false;
  process->Reset(info.hProcess);
  return true;
}

int StartProgramDetached(const std::string& path, const std::string& parameters, ScopedHandleObject* process) {
  process->Reset();
  std::string::size_type slash = path.rfind('\\');
  if (slash == std::string::npos) return kStartProgramNoDirectory;
  std::wstring directory = ToWide(path.substr(0, slash));
  // The whole path, not the bare name: the shell would look for a bare name
  // elsewhere too (the caller's own folder, PATH) and start another program
  // of that name when this one is missing.
  std::wstring file = ToWide(path);
  std::wstring wide_parameters = ToWide(parameters);
  const wchar_t* verb = IsVistaOrLater() ? L"runas" : L"open";

  ShellStart start;
  start.owner = GetForegroundWindow();
  start.verb = verb;
  start.file = file.c_str();
  start.parameters = wide_parameters.c_str();
  start.directory = directory.c_str();
  // The verb tells whether an elevation prompt was asked for.
  OutputDebugStringW((std::wstring(L"[Corvale] ShellExecuteEx ") + verb + L" \"" + file + L"\"\n").c_str());
  return StartThroughShell(start, process) ? kStartProgramOk : kStartProgramFailed;
}

int StartProgram(const std::string& path, const std::string& parameters, bool wait, int wait_seconds) {
  ScopedHandleObject process;
  int result = StartProgramDetached(path, parameters, &process);
  if (result != kStartProgramOk) return result;

  if (!wait) return kStartProgramOk;
  return AwaitStartedProgram(process.Get(), wait_seconds);
}

int AwaitStartedProgram(HANDLE process, int wait_seconds) {
  // The shell may hand the start to a running instance (or through DDE) and
  // give no handle back: the program may well still be at work, and a
  // caller that waits must not go on as if it had ended.
  if (process == NULL) {
    OutputDebugStringW(L"[Corvale] no process handle came back: the end of the program cannot be awaited\n");
    return kStartProgramTimedOut;
  }
  for (int step = 0; step < wait_seconds; ++step) {
    if (WaitForSingleObject(process, 1000) == WAIT_OBJECT_0) return kStartProgramOk;
  }
  if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return kStartProgramOk;
  return kStartProgramTimedOut;
}

}  // namespace corvale
