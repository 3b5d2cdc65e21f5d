// Where the test programs find the fixture files built beside them, and a
// way to run a helper program and read what it prints.
#ifndef CORVALE_TESTS_WIN_SUPPORT_FIXTURE_FILES_H
#define CORVALE_TESTS_WIN_SUPPORT_FIXTURE_FILES_H

#include <string>

namespace corvale {
namespace testing_support {

// The folder of the running test program, without a trailing backslash.
std::string TestBinDir();
// bin\fixtures\<name>
std::string FixturePath(const std::string& name);
// Runs `command_line`, waits at most `timeout_ms`, and returns its standard
// output; *exit_code gets the exit code (or -1 when it did not end in time).
std::string RunCaptured(const std::string& command_line, unsigned timeout_ms, int* exit_code);

}  // namespace testing_support
}  // namespace corvale

#endif
