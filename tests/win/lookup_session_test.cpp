// One status list asks the registry, the files' version resources and the
// process list once per question: within a LookupSession the first answer
// stands, a registry write through our own functions is seen at once, and
// without a session every question goes to the system.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/win/lookup_session.h"
#include "core/win/process_list.h"
#include "core/win/registry.h"
#include "core/win/version_resource.h"
#include "core/win/wide_text.h"
#include "tests/win/support/fixture_files.h"
#include "tests/win/support/running_program.h"

namespace corvale {
namespace {

using testing_support::FixturePath;

const char kKey[] = "Software\\CorvaleLookupSessionTest";

// Changes a value behind our functions' back, as another program would.
void SetBehindTheBack(const std::string& text) {
  HKEY key = NULL;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, ToWide(kKey).c_str(), 0, NULL, 0, KEY_WRITE, NULL,
                                           &key, NULL));
  std::wstring wide = ToWide(text);
  RegSetValueExW(key, L"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                 static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

class LookupSessionTest : public ::testing::Test {
 protected:
  void TearDown() override { RegDeleteTree(HKEY_CURRENT_USER, kKey, 0); }
};

TEST_F(LookupSessionTest, RegistryAnswersStandForTheSessionAndWritesAreSeen) {
  SetBehindTheBack("first");
  {
    LookupSession session;
    EXPECT_EQ("first", RegReadString(HKEY_CURRENT_USER, kKey, "Path", 0));
    EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, kKey, "Path", 0));
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, std::string(kKey) + "\\Sub", 0, false));
    SetBehindTheBack("second");
    EXPECT_EQ("first", RegReadString(HKEY_CURRENT_USER, kKey, "Path", 0));  // one answer per list
    // Our own writes forget what was kept.
    ASSERT_EQ(0, RegWriteString(HKEY_CURRENT_USER, std::string(kKey) + "\\Sub", "", "x", 0));
    EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, std::string(kKey) + "\\Sub", 0, false));
    EXPECT_EQ("second", RegReadString(HKEY_CURRENT_USER, kKey, "Path", 0));
    ASSERT_EQ(1u, RegEnumSubkeys(HKEY_CURRENT_USER, kKey, 0).size());
    ASSERT_TRUE(RegDeleteTree(HKEY_CURRENT_USER, std::string(kKey) + "\\Sub", 0));
    EXPECT_EQ(0u, RegEnumSubkeys(HKEY_CURRENT_USER, kKey, 0).size());
  }
  // Without a session nothing is kept.
  SetBehindTheBack("third");
  EXPECT_EQ("third", RegReadString(HKEY_CURRENT_USER, kKey, "Path", 0));
  SetBehindTheBack("fourth");
  EXPECT_EQ("fourth", RegReadString(HKEY_CURRENT_USER, kKey, "Path", 0));
}

TEST_F(LookupSessionTest, SessionsNestAndEndInOrder) {
  EXPECT_EQ(nullptr, LookupSession::Current());
  {
    LookupSession outer;
    EXPECT_EQ(&outer, LookupSession::Current());
    {
      LookupSession inner;
      EXPECT_EQ(&inner, LookupSession::Current());
    }
    EXPECT_EQ(&outer, LookupSession::Current());
  }
  EXPECT_EQ(nullptr, LookupSession::Current());
}

// A file's version block is loaded once per session, whichever items are
// read; the items read the same as without a session.
TEST_F(LookupSessionTest, VersionItemsReadTheSameFromTheKeptBlock) {
  const std::string dll = FixturePath("version_single.dll");
  const std::string items[] = {kProductVersionItem, kFileVersionItem, kMimeTypeItem};
  LookupSession session;
  for (const std::string& item : items) {
    std::string kept_first = ReadVersionResource(dll, item);
    std::string kept_again = ReadVersionResource(dll, item);
    EXPECT_EQ(kept_first, kept_again) << item;
  }
  EXPECT_EQ(1u, session.version_blocks.size());
  EXPECT_EQ("1.2.3.4", ReadVersionResource(dll, kProductVersionItem));
  EXPECT_EQ("1.2.0.0", ReadVersionResource(dll, kFileVersionItem));
  EXPECT_EQ("", ReadVersionResource(FixturePath("missing.dll"), kProductVersionItem));
}

// Started on a thread of its own, which has no session: the start waits
// until the process list shows the program.
DWORD WINAPI StartIdleProgram(void* slot) {
  *static_cast<test_support::RunningProgram**>(slot) = new test_support::RunningProgram(FixturePath("idle_program.exe"));
  return 0;
}

// The process list is taken at the first question of a session: a program
// started afterwards is seen by the next list, not by this one.
TEST_F(LookupSessionTest, ProcessListIsTakenOncePerSession) {
  const std::string program = FixturePath("idle_program.exe");
  LookupSession session;
  EXPECT_FALSE(IsProcessRunning(program));
  test_support::RunningProgram* started = nullptr;
  HANDLE thread = CreateThread(NULL, 0, StartIdleProgram, &started, 0, NULL);
  ASSERT_TRUE(thread != NULL);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  std::unique_ptr<test_support::RunningProgram> running(started);
  ASSERT_TRUE(running && running->Started());
  EXPECT_FALSE(IsProcessRunning(program));
  {
    LookupSession next;
    EXPECT_TRUE(IsProcessRunning(program));
  }
}

}  // namespace
}  // namespace corvale
