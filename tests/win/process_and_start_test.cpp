// Starting programs through the shell and finding running ones, with the
// idle fixture program as the real process.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/environment_properties.h"
#include "core/win/process_list.h"
#include "core/win/scoped_handles.h"
#include "core/win/start_program.h"
#include "core/win/wide_text.h"
#include "tests/win/support/fixture_files.h"
#include "tests/win/support/running_program.h"

namespace corvale {
namespace {

using testing_support::FixturePath;

std::string CopyOfIdleProgram(const std::string& folder) {
  std::string dir = testing_support::TestBinDir() + "\\" + folder;
  CreateDirectoryW(ToWide(dir).c_str(), NULL);
  std::string copy = dir + "\\idle_program.exe";
  CopyFileW(ToWide(FixturePath("idle_program.exe")).c_str(), ToWide(copy).c_str(), FALSE);
  return copy;
}

TEST(ProcessList, FindsTheRunningProgramByItsFullPath) {
  const std::string path = FixturePath("idle_program.exe");
  const std::string other = CopyOfIdleProgram("idle_copy");
  ASSERT_FALSE(IsProcessRunning(path));
  test_support::RunningProgram running(path);
  ASSERT_TRUE(running.Started());

  struct Case {
    std::string wanted;
    bool found;
  } cases[] = {
      {path, true},
      {"Q" + path.substr(1), true},  // the drive letter is not compared
      {path.substr(0, path.size() - 3) + "EXE", true},
      {other, false},  // same file name, other folder
      {path.substr(0, path.size() - 4) + ".com", false},
      {path.substr(0, path.rfind('\\')) + "\\idle.exe", false},
      {"C:", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted);
    EXPECT_EQ(c.found, IsProcessRunning(c.wanted));
  }

  // XP and Server 2003 open processes with the older query right.
  EnvironmentProperties& properties = CurrentEnvironmentProperties();
  properties.Set(kLocalOsName, "windows");
  properties.Set(kLocalOsBit, "32");
  properties.Set(kLocalOsVersion, "5.1");
  EXPECT_TRUE(IsProcessRunning(path));
  EXPECT_FALSE(IsProcessRunning(other));
  properties.Set(kLocalOsName, "");
  properties.Set(kLocalOsBit, "");
  properties.Set(kLocalOsVersion, "");
  DeleteFileW(ToWide(other).c_str());
  RemoveDirectoryW(ToWide(other.substr(0, other.rfind('\\'))).c_str());
}

class StartProgramTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EnvironmentProperties& properties = CurrentEnvironmentProperties();
    properties.Set(kLocalOsName, "");
    properties.Set(kLocalOsBit, "");
    properties.Set(kLocalOsVersion, "");
  }
};

TEST_F(StartProgramTest, ResultCodesAndVerbs) {
  const std::string idle = FixturePath("idle_program.exe");
  EXPECT_EQ(kStartProgramNoDirectory, StartProgram("idle_program.exe", "0", true, 5));
  EXPECT_EQ(kStartProgramFailed, StartProgram(FixturePath("no_such_program.exe"), "", true, 5));
  EXPECT_EQ(kStartProgramOk, StartProgram(idle, "0", true, 20));
  EXPECT_EQ(kStartProgramTimedOut, StartProgram(idle, "3", true, 1));
  EXPECT_TRUE(IsProcessRunning(idle));
  // Let it end: a program left running would keep the test's output open.
  for (int i = 0; i < 100 && IsProcessRunning(idle); ++i) Sleep(100);
  EXPECT_EQ(kStartProgramOk, StartProgram(idle, "0", false, 0));

  // Before Vista there is no elevation: the plain "open" verb starts it.
  // (One test for both: the shell's first start brings up Wine's desktop
  // process, which keeps the test's output open for a while.)
  EnvironmentProperties& properties = CurrentEnvironmentProperties();
  properties.Set(kLocalOsName, "windows");
  properties.Set(kLocalOsBit, "32");
  properties.Set(kLocalOsVersion, "5.1");
  EXPECT_EQ(kStartProgramOk, StartProgram(idle, "0", true, 20));
}

// A start the shell handed elsewhere gives no process: its end cannot be
// awaited, so a caller that waits hears -5 instead of a success.
TEST_F(StartProgramTest, NoProcessHandleCannotBeAwaited) {
  EXPECT_EQ(kStartProgramTimedOut, AwaitStartedProgram(NULL, 5));
  EXPECT_EQ(kStartProgramTimedOut, AwaitStartedProgram(NULL, 0));
  HANDLE self = NULL;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, 0, FALSE,
                              DUPLICATE_SAME_ACCESS));
  EXPECT_EQ(kStartProgramTimedOut, AwaitStartedProgram(self, 0));  // still running: this process
  CloseHandle(self);
}

}  // namespace
}  // namespace corvale
