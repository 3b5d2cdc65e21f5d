// Setup programs on systems before Windows Vista, called from Internet
// Explorer. The OS facts the installer reads are set to Windows XP for this
// test process.
#include <windows.h>
#include <process.h>

#include <gtest/gtest.h>

#include <string>

#include "admin/win/setup_program.h"
#include "core/environment_properties.h"
#include "core/win/registry.h"
#include "core/win/wide_text.h"
#include "tests/win/support/message_box_watcher.h"
#include "tests/win/support/test_paths.h"

namespace corvale {
namespace {

using test_support::BinaryDirectory;
using test_support::MessageBoxWatcher;

// The cases take this key's presence to mean that setup_probe.exe ran.
const char kProbeKey[] = "Software\\CorvaleTest\\SetupProbe";
// Windows NT 5.1 with Trident is how the installer sees Internet Explorer on Windows XP.
const char kUserAgent[] = "Mozilla/5.0 (Windows NT 5.1; Trident/7.0; rv:11.0) like Gecko";

class OlderSystemSetupProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // The properties are process-wide, which is why TearDown blanks them for the tests that
    // follow.
    SetOs("windows", "32", "5.1");
    RegDeleteTree(HKEY_CURRENT_USER, kProbeKey, 0);
  }
  void TearDown() override {
    SetOs("", "", "");
    RegDeleteTree(HKEY_CURRENT_USER, kProbeKey, 0);
  }
  static void SetOs(const char* name, const char* bits, const char* version) {
    CurrentEnvironmentProperties().Set(kLocalOsName, name);
    CurrentEnvironmentProperties().Set(kLocalOsBit, bits);
    CurrentEnvironmentProperties().Set(kLocalOsVersion, version);
  }
  static std::string Run(const std::string& module_name, const std::string& user_agent) {
    SetupProgramRun run;
    run.program = ToWide(BinaryDirectory() + "\\setup_probe.exe");
    run.module_name = module_name;
    run.user_agent = user_agent;
    return std::to_string(RunSetupProgram(run));
  }
};

const char kDrmModule[] = "Fasoo_DRM_FSW_for_VODORADEZ";

// Joins the module name with the fixed wide text and converts it the way the box text is read, so
// the two compare as equal strings.
std::string CloseQuestion() {
  return ToNarrow(ToWide(kDrmModule) +
                  L"\xC758 \xC124\xCE58\xB97C \xC704\xD574\xC11C ie\xB97C \xC885\xB8CC\xD574\xC57C\xD569\xB2C8"
                  L"\xB2E4.\nie\xB97C \xC885\xB8CC\xD558\xC2DC\xACA0\xC2B5\xB2C8\xAE4C?");
}

// Answers the question box with one button, again until the box is gone
// (a press that reaches a box still being built is lost).
struct Answer {
  int button;
  std::string text;  // the question seen
};

// Polls up to 600 times 100 ms, about a minute; returns 0 once a pressed box has closed and 1 when
// that never happens.
unsigned __stdcall AnswerQuestion(void* context) {
  Answer* answer = static_cast<Answer*>(context);
  bool pressed = false;
  for (int i = 0; i < 600; ++i) {
    HWND box = test_support::FindMessageBox("Corvael", 0);
    if (box == NULL && pressed) return 0;
    HWND button = box != NULL ? GetDlgItem(box, answer->button) : NULL;
    if (button != NULL) {
      answer->text = test_support::MessageBoxText(box);
      // SendMessageW waits until the click is handled; the text is read just before, so it holds
      // the question even though the box then closes.
      SendMessageW(button, BM_CLICK, 0, 0);
      pressed = true;
    }
    Sleep(100);
  }
  return 1;
}

HANDLE StartAnswering(Answer* answer) {
  return reinterpret_cast<HANDLE>(_beginthreadex(NULL, 0, AnswerQuestion, answer, 0, NULL));
}

void StopAnswering(HANDLE thread) {
  // Seventy seconds is longer than the thread's own loop, so the wait normally ends with the
  // thread.
  WaitForSingleObject(thread, 70000);
  CloseHandle(thread);
}

// taskkill is the System folder's: a taskkill.exe beside the running
// program, where the shell's search by name looks first, never runs.
TEST_F(OlderSystemSetupProgram, InternetExplorerIsClosedWhenTheUserAgrees) {
  const std::string planted = BinaryDirectory() + "\\taskkill.exe";
  ASSERT_TRUE(CopyFileW(ToWide(BinaryDirectory() + "\\planted_program.exe").c_str(), ToWide(planted).c_str(), FALSE));
  // Removes a marker left by an earlier run, so the check below sees only this one.
  DeleteFileW(ToWide(planted + ".ran").c_str());
  Answer yes = {IDYES, std::string()};
  HANDLE thread = StartAnswering(&yes);
  EXPECT_EQ("0", Run(kDrmModule, kUserAgent));
  StopAnswering(thread);
  EXPECT_EQ(CloseQuestion(), yes.text);
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, kProbeKey, 0, false));
  Sleep(500);  // taskkill is not waited for
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(ToWide(planted + ".ran").c_str()))
      << "the planted taskkill.exe ran";
  DeleteFileW(ToWide(planted).c_str());
  DeleteFileW(ToWide(planted + ".ran").c_str());
}

TEST_F(OlderSystemSetupProgram, NothingRunsWhenTheUserKeepsTheBrowser) {
  Answer no = {IDNO, std::string()};
  HANDLE thread = StartAnswering(&no);
  // Declining returns -4 and the probe never runs.
  EXPECT_EQ("-4", Run(kDrmModule, kUserAgent));
  StopAnswering(thread);
  EXPECT_EQ(CloseQuestion(), no.text);
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, kProbeKey, 0, false));
}

TEST_F(OlderSystemSetupProgram, OtherBrowsersAndModulesAreNotAsked) {
  MessageBoxWatcher watcher("Corvael", true);
  const std::string chrome = "Mozilla/5.0 (Windows NT 5.1) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/49.0 Safari/537.36";
  // A browser without Trident and another module both return 0 without any box, and the probe key
  // shows setup still ran.
  EXPECT_EQ("0", Run(kDrmModule, chrome));
  EXPECT_EQ("0", Run("OtherModule", kUserAgent));
  EXPECT_TRUE(watcher.Seen().empty());
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, kProbeKey, 0, false));
}

}  // namespace
}  // namespace corvale
