// A program kept running for the life of the object (the fixture idle
// program, told to stay up a minute), for tests of process checks.
#ifndef CORVALE_TESTS_WIN_SUPPORT_RUNNING_PROGRAM_H
#define CORVALE_TESTS_WIN_SUPPORT_RUNNING_PROGRAM_H

#include <string>

#include "core/win/scoped_handles.h"

namespace corvale {
namespace test_support {

class RunningProgram {
 public:
  // Starts `path` with the argument "60" and returns once the process shows
  // in the process list (or after ten seconds).
  explicit RunningProgram(const std::string& path);
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  bool Started() const { return process_.Valid(); }

 private:
  ScopedHandleObject process_;
};

// Ends every process whose program file is called `file_name` (letter case
// ignored): what a failed test left running must not hold its files into
// the next test.
void EndProgramsNamed(const std::string& file_name);

}  // namespace test_support
}  // namespace corvale

#endif
