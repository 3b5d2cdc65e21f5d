/*
 * Acts as the debugger of a child program so that the strings it writes to the system debug output
 * can be collected. DebugStringsOf starts the program with one pipe for its standard output and
 * error and with DEBUG_ONLY_THIS_PROCESS, then hands control to PumpDebugEvents. The pump waits
 * for events, turns each OUTPUT_DEBUG_STRING_EVENT into text through ReadDebugString and continues
 * the debuggee. The pipe is read only after the pump returns. The pump must run on the thread that
 * started the process.
 */
#include "tests/win/support/debug_output.h"

#include <windows.h>

namespace corvale {
namespace test_support {

namespace {

// The string of one OUTPUT_DEBUG_STRING_EVENT, read from the debuggee.
std::string ReadDebugString(HANDLE process, const OUTPUT_DEBUG_STRING_INFO& info) {
  // An empty string needs no read from the debuggee.
  if (info.nDebugStringLength == 0) return std::string();
  if (!info.fUnicode) {
    // The buffer is sized to the reported length and then cut to what ReadProcessMemory actually
    // copied, so a failed read (got left at 0) gives an empty string.
    std::string text(info.nDebugStringLength, '\0');
    SIZE_T got = 0;
    ReadProcessMemory(process, info.lpDebugStringData, &text[0], text.size(), &got);
    text.resize(got);
    // Drops one trailing NUL, if the copied text ends in one.
    if (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
  }
  std::wstring wide(info.nDebugStringLength, L'\0');
  SIZE_T got = 0;
  ReadProcessMemory(process, info.lpDebugStringData, &wide[0], wide.size() * sizeof(wchar_t), &got);
  // got counts bytes; dividing by sizeof(wchar_t) keeps only whole characters.
  wide.resize(got / sizeof(wchar_t));
  if (!wide.empty() && wide.back() == L'\0') wide.pop_back();
  if (wide.empty()) return std::string();
  // The first call, with a NULL buffer, only asks for the ANSI size. For example, 5 wide ASCII
  // characters need 5 bytes. The length is passed explicitly, so no NUL is counted or written.
  int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), NULL, 0, NULL, NULL);
  // A size of zero (a failed conversion) gives an empty string.
  std::string text(size > 0 ? size : 0, '\0');
  if (size > 0) WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), &text[0], size, NULL, NULL);
  return text;
}

}  // namespace

void PumpDebugEvents(HANDLE process, DWORD timeout_ms, const std::function<void(const std::string&)>& on_string) {
  for (;;) {
    DEBUG_EVENT event;
    // A timeout with no event ends the pump even when the debuggee has not exited.
    if (!WaitForDebugEvent(&event, timeout_ms)) break;
    DWORD verdict = DBG_CONTINUE;
    if (event.dwDebugEventCode == OUTPUT_DEBUG_STRING_EVENT) {
      on_string(ReadDebugString(process, event.u.DebugString));
    } else if (event.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT) {
      // The debugger receives the image file handle with this event and must close it, or the file
      // stays open.
      if (event.u.CreateProcessInfo.hFile != NULL) CloseHandle(event.u.CreateProcessInfo.hFile);
    } else if (event.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT) {
      if (event.u.LoadDll.hFile != NULL) CloseHandle(event.u.LoadDll.hFile);
    } else if (event.dwDebugEventCode == EXCEPTION_DEBUG_EVENT &&
               event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT) {
      // Exceptions other than breakpoints are passed back to the debuggee's own handlers.
      // Breakpoints, such as the loader's initial one, are continued as handled.
      verdict = DBG_EXCEPTION_NOT_HANDLED;
    }
    // Every event, the exit event included, must be continued before the next wait.
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, verdict);
    // The exit event is the last one, so the loop ends only after continuing it.
    if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) break;
  }
}

std::vector<std::string> DebugStringsOf(const std::string& command_line, const std::string& marker,
                                        std::string* printed) {
  std::vector<std::string> strings;
  printed->clear();
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), NULL, TRUE};
  HANDLE read_end = NULL;
  HANDLE write_end = NULL;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return strings;
  // The read end stays out of the child, so only the child's copy of the write end keeps the pipe
  // open.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  PROCESS_INFORMATION process = {};
  std::string line = command_line;
  BOOL started = CreateProcessA(NULL, &line[0], NULL, NULL, TRUE, DEBUG_ONLY_THIS_PROCESS, NULL, NULL, &startup,
                                &process);
  // Closing the parent's write end lets the later ReadFile loop stop at end of file once the
  // child's copy is gone.
  CloseHandle(write_end);
  if (!started) {
    CloseHandle(read_end);
    return strings;
  }
  // Keeps only strings containing marker, in order of arrival; an empty marker matches every
  // string.
  PumpDebugEvents(process.hProcess, 60000, [&](const std::string& text) {
    if (text.find(marker) != std::string::npos) strings.push_back(text);
  });
  // The pipe is drained here, after the pump has returned.
  char buffer[256];
  DWORD got = 0;
  while (ReadFile(read_end, buffer, sizeof(buffer), &got, NULL) && got > 0) printed->append(buffer, got);
  CloseHandle(read_end);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return strings;
}

}  // namespace test_support
}  // namespace corvale
