// Runs a program with a given standard input and collects its output.
#ifndef CORVALE_TESTS_WIN_SUPPORT_CHILD_PROCESS_H
#define CORVALE_TESTS_WIN_SUPPORT_CHILD_PROCESS_H

#include <string>

namespace corvale {
namespace test_support {

// Runs `command_line` with `input` as its standard input; returns its
// standard output. *exit_code gets the exit code, -1 when it did not end
// within `timeout_ms` (it is then terminated).
std::string RunWithInput(const std::string& command_line, const std::string& input, unsigned timeout_ms,
                         int* exit_code);

}  // namespace test_support
}  // namespace corvale

#endif
