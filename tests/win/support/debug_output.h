// Runs a program with the test process as its debugger, so the lines it
// writes to the system debug output can be checked.
#ifndef CORVALE_TESTS_WIN_SUPPORT_DEBUG_OUTPUT_H
#define CORVALE_TESTS_WIN_SUPPORT_DEBUG_OUTPUT_H

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace corvale {
namespace test_support {

// Runs `command_line` to its end (at most a minute without debug events)
// and returns, in order, every debug string containing `marker` (narrow and
// wide ones alike, wide ones converted with the ANSI code page, without the
// terminating NUL). *printed gets its standard output and error.
// Serves as the debugger of `process` (started by this thread with
// DEBUG_ONLY_THIS_PROCESS) until it exits or `timeout_ms` pass without an
// event; each debug string it writes goes to `on_string`, narrow or wide
// (wide ones converted with the ANSI code page), without its terminating NUL.
void PumpDebugEvents(HANDLE process, DWORD timeout_ms, const std::function<void(const std::string&)>& on_string);

std::vector<std::string> DebugStringsOf(const std::string& command_line, const std::string& marker,
                                        std::string* printed);

}  // namespace test_support
}  // namespace corvale

#endif
