// Condition strings evaluated against registry values the tests write into
// the Wine prefix (both registry views) and the fixture files.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/environment_properties.h"
#include "core/win/registry.h"
#include "core/win/registry_condition.h"
#include "core/win/scoped_handles.h"
#include "core/win/wide_text.h"
#include "tests/win/support/fixture_files.h"
#include "tests/win/support/running_program.h"

namespace corvale {
namespace {

using testing_support::FixturePath;

const char kKey[] = "Software\\CorvaleTest\\Condition";
const char kTopValue[] = "CorvaleTestTop";

std::string Env(const char* name) {
  char buffer[1024] = {0};
  DWORD n = GetEnvironmentVariableA(name, buffer, sizeof(buffer));
  return n > 0 && n < sizeof(buffer) ? std::string(buffer, n) : std::string();
}

void SetOsProperties(const char* bits, const char* version) {
  EnvironmentProperties& properties = CurrentEnvironmentProperties();
  properties.Set(kLocalOsName, bits[0] != '\0' ? "windows" : "");
  properties.Set(kLocalOsBit, bits);
  properties.Set(kLocalOsVersion, version);
}

class RegistryConditionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Clean();
    idle_ = FixturePath("idle_program.exe");
    dir_ = idle_.substr(0, idle_.rfind('\\'));
    dll_ = FixturePath("version_single.dll");
    ASSERT_EQ(0, RegWriteString(HKEY_CURRENT_USER, kKey, "Path", "\"" + idle_ + "\" -run \"now\"", 0));
    ASSERT_EQ(0, RegWriteString(HKEY_CURRENT_USER, kKey, "Dir", dir_, 0));
    ASSERT_EQ(0, RegWriteString(HKEY_CURRENT_USER, kKey, "Word", "Alpha", 0));
    ASSERT_EQ(0, RegWriteString(HKEY_CURRENT_USER, kKey, "Dll", dll_, 0));
    ASSERT_EQ(0, RegWriteString(HKEY_CURRENT_USER, kKey, "NoVersion", FixturePath("plain.txt"), 0));
    ASSERT_EQ(0, RegWriteString(HKEY_CURRENT_USER, kKey, "Missing", FixturePath("gone.dll"), 0));
    ASSERT_EQ(0, RegWriteString(HKEY_CURRENT_USER, "", kTopValue, "top.dll", 0));
    ASSERT_EQ(0, RegWriteString(HKEY_LOCAL_MACHINE, kKey, "", "C:\\x\\one.dll", 0));
    ASSERT_EQ(0, RegWriteString(HKEY_LOCAL_MACHINE, kKey, "Where", "in32", 32));
    ASSERT_EQ(0, RegWriteString(HKEY_LOCAL_MACHINE, kKey, "Where", "in64", 64));
    ScopedFile plain(CreateFileW(ToWide(FixturePath("plain.txt")).c_str(), GENERIC_WRITE, 0, NULL,
                                 CREATE_ALWAYS, 0, NULL));
  }
  void TearDown() override { Clean(); }
  void Clean() {
    RegDeleteTree(HKEY_CURRENT_USER, "Software\\CorvaleTest", 0);
    RegDeleteTree(HKEY_LOCAL_MACHINE, "Software\\CorvaleTest", 32);
    RegDeleteTree(HKEY_LOCAL_MACHINE, "Software\\CorvaleTest", 64);
    RegDeleteValueW(HKEY_CURRENT_USER, ToWide(kTopValue).c_str());
    SetOsProperties("", "");
    UseEnvironmentProperties(nullptr);
  }

  std::string idle_, dir_, dll_;
};

TEST_F(RegistryConditionTest, ResultsAndAppliedOperators) {
  const std::string location = std::string("HKCU\\") + kKey;
  struct Case {
    std::string condition;
    std::string result;
    std::string op;
  } cases[] = {
      // A key path alone: the default value under HKEY_LOCAL_MACHINE.
      {kKey, "C:\\x\\one.dll", "RCY"},
      {std::string("HKCU;") + kKey + ";Word;;RCNNE", location + ",Word", "RCNNE"},
      {std::string("HKCU;") + kKey + ";Nothing;;RCNNE", "", "RCNNE"},
      // The root is matched in any case and repeated as written.
      {std::string("hkcu;") + kKey + ";;;RCNKE", "hkcu\\" + std::string(kKey), "RCNKE"},
      {std::string("HKCU;") + kKey + "\\Missing;;;RCNKE", "", "RCNKE"},
      {std::string("HKCU;") + kKey + ";Word;;RCNVE", location + ",Word", "RCNVE"},
      {std::string("HKCU;") + kKey + ";Word;aLPHA;RCNVC", location + ",Word=aLPHA", "RCNVC"},
      {std::string("HKCU;") + kKey + ";Word;Alphabet;RCNVC", "", "RCNVC"},
      {std::string("HKCU;") + kKey + ";Nothing;;RCNVC", "", "RCNVC"},
      // Lookups: a quoted program with arguments, a folder plus a file name.
      {std::string("HKCU;") + kKey + ";Path", idle_, "RCY"},
      {std::string("HKCU;") + kKey + ";Path;;RCN", idle_, "RCN"},
      {std::string("HKCU;") + kKey + ";Dir;idle_program.exe", dir_ + "\\idle_program.exe", "RCY"},
      {std::string("HKCU;") + kKey + ";Nothing", "", "RCY"},
      // A value directly under the root key.
      {std::string("HKCU;;") + kTopValue, "top.dll", "RCY"},
      // Blanks around fields go; tabs stay (and then name no key).
      {std::string(" HKCU ; ") + kKey + " ; Word ; ; RCNNE ", location + ",Word", "RCNNE"},
      {std::string("HKCU;") + kKey + "\t;Word;;RCNNE", "", "RCNNE"},
      // Seven fields fill nothing: the whole text is a key path under HKLM.
      {"a;b;c;d;e;f;g", "", "RCY"},
      {"", "", "RCY"},
      {"LOCAL;{winDir}\\x.exe", Env("windir") + "\\x.exe", "FCY"},
      {"LOCAL;{programFilesDir}\\Vendor\\x.exe;only32;;FCN", Env("ProgramFiles(x86)") + "\\Vendor\\x.exe", "FCN"},
      {"local;C:\\nowhere\\x.exe", "C:\\nowhere\\x.exe", "FCY"},  // no existence test here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    ConditionOutcome outcome = EvaluateCondition(c.condition, "");
    EXPECT_EQ(c.result, outcome.result);
    EXPECT_EQ(c.op, outcome.appliedOperator);
  }
}

// The tests run as a 32-bit process on 64-bit Windows (WOW64).
TEST_F(RegistryConditionTest, RegistryViewAndRealFolders) {
  const std::string where = std::string("HKLM;") + kKey + ";Where";
  const std::string only32 = where + ";;RCY;only32";
  const std::string program_files = "LOCAL;{programFilesDir}\\Vendor\\x.exe";
  const std::string native = Env("ProgramW6432") + "\\Vendor\\x.exe";
  const std::string x86 = Env("ProgramFiles(x86)") + "\\Vendor\\x.exe";
  struct Case {
    const char* os_bits;  // "" detects (64 here)
    std::string condition;
    std::string bit_spec;
    std::string result;
  } cases[] = {
      {"", where, "", "in32"},
      {"", where, "[real]64", "in32"},   // a 64-bit report needs no correction
      {"32", where, "[real]64", "in64"}, // 32 reported under WOW64: the machine's own view
      {"32", only32, "[real]64", "in32"},
      {"32", where, "[real]32", "in32"},
      {"32", where, "[REAL]64", "in32"}, // the marker is case-sensitive
      {"32", program_files, "[real]64", native},
      {"32", program_files + ";only32", "[real]64", x86},
      {"", program_files, "[real]32", native},
      {"", program_files, "", x86},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition + " / " + c.bit_spec + " / bits " + c.os_bits);
    SetOsProperties(c.os_bits, c.os_bits[0] != '\0' ? "6.1" : "");
    EXPECT_EQ(c.result, EvaluateCondition(c.condition, c.bit_spec).result);
  }
}

TEST_F(RegistryConditionTest, LocateReadsVersionsOfFilesOnly) {
  const std::string base = std::string("HKCU;") + kKey + ";";
  struct Case {
    std::string condition;
    std::string item;
    bool found;
    std::string path;
    std::string version;
  } cases[] = {
      {base + "Dll", "ProductVersion", true, dll_, "1.2.3.4"},
      {base + "Dll", "FileVersion", true, dll_, "1.2.0.0"},
      {base + "Dll", "Self_Check", true, dll_, "Self_Check"},
      {base + "Path", "ProductVersion", true, idle_, "3.1.0.0"},
      {base + "NoVersion", "ProductVersion", false, "", ""},
      {base + "NoVersion", "Self_Check", true, FixturePath("plain.txt"), "Self_Check"},
      {base + "Missing", "Self_Check", false, "", ""},
      {base + "Nothing", "Self_Check", false, "", ""},
      // Existence tests are presence checks of a registry location.
      {base + ";;RCNKE", "ProductVersion", true, std::string("HKCU\\") + kKey, "Self_Check"},
      {"LOCAL;" + dll_, "ProductVersion", true, dll_, "1.2.3.4"},
      {"LOCAL;" + dir_, "Self_Check", false, "", ""},  // a folder is not a file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition + " / " + c.item);
    LocatedFile located = LocateByCondition(c.condition, c.item, "");
    EXPECT_EQ(c.found, located.found);
    EXPECT_EQ(c.path, located.path);
    EXPECT_EQ(c.version, located.version);
  }
}

// Paths are ANSI texts like everything else; one with non-ASCII letters
// must be found as written. Texts are converted with the thread's code
// page, which each case pins: Korean (949, the systems this runs on) and
// Western (1252), whatever the machine's own is.
TEST_F(RegistryConditionTest, LocateFindsNonAsciiPaths) {
  const struct {
    LCID locale;
    UINT code_page;
    const char* folder;  // in that code page
  } cases[] = {
      {MAKELCID(MAKELANGID(LANG_KOREAN, SUBLANG_KOREAN), SORT_DEFAULT), 949, "\xBC\xB3\xC4\xA1 \xB8\xF0\xB5\xE2"},
      {MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT), 1252, "caf\xE9"},
  };
  const LCID previous = GetThreadLocale();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code_page);
    ASSERT_TRUE(SetThreadLocale(c.locale));
    // The pinned code page is the one texts are read with.
    wchar_t wide[8] = {0};
    ASSERT_GT(MultiByteToWideChar(CP_THREAD_ACP, 0, "\xE9", 1, wide, 8), 0);
    wchar_t expected[8] = {0};
    MultiByteToWideChar(c.code_page, 0, "\xE9", 1, expected, 8);
    ASSERT_EQ(expected[0], wide[0]);

    // The test folder's own name is outside ASCII too: it is written in
    // the pinned code page like the rest.
    wchar_t module[MAX_PATH + 1] = {0};
    GetModuleFileNameW(NULL, module, MAX_PATH);
    std::wstring bin = module;
    bin.resize(bin.rfind(L'\\'));
    const std::string dir = ToNarrow(bin) + "\\" + c.folder;
    const std::string copy = dir + "\\version_single.dll";
    CreateDirectoryW(ToWide(dir).c_str(), NULL);
    EXPECT_TRUE(CopyFileW((bin + L"\\fixtures\\version_single.dll").c_str(), ToWide(copy).c_str(), FALSE));
    LocatedFile located = LocateByCondition("LOCAL;" + copy, "ProductVersion", "");
    EXPECT_TRUE(located.found);
    EXPECT_EQ(copy, located.path);
    EXPECT_EQ("1.2.3.4", located.version);
    DeleteFileW(ToWide(copy).c_str());
    RemoveDirectoryW(ToWide(dir).c_str());
  }
  SetThreadLocale(previous);
}

// A property store that says it serves a browser session.
class BrowserSession : public EnvironmentProperties {
 public:
  std::string Get(const std::string& name) override { return values_[name]; }
  void Set(const std::string& name, const std::string& value) override { values_[name] = value; }
  bool InBrowserSession() const override { return true; }

 private:
  std::map<std::string, std::string> values_;
};

TEST_F(RegistryConditionTest, ProcessCheck) {
  const std::string lookup = std::string("HKCU;") + kKey + ";Path";
  const std::string waived = lookup + ";;RCN";
  const std::string exists = std::string("HKCU;") + kKey + ";;;RCNKE";
  const std::string nothing = std::string("HKCU;") + kKey + ";Nothing";
  const std::string file = "LOCAL;" + idle_;
  EXPECT_EQ(1, CheckProcessCondition(nothing, 0, ""));
  EXPECT_EQ(9, CheckProcessCondition(lookup, 0, ""));
  EXPECT_EQ(9, CheckProcessCondition(file, 3, ""));
  EXPECT_EQ(3, CheckProcessCondition(waived, 3, ""));
  EXPECT_EQ(3, CheckProcessCondition(file + ";;;FCN", 3, ""));
  EXPECT_EQ(10, CheckProcessCondition(exists, 10, ""));
  {
    test_support::RunningProgram running(idle_);
    EXPECT_EQ(0, CheckProcessCondition(lookup, 0, ""));
    EXPECT_EQ(3, CheckProcessCondition(file, 3, ""));
  }

  // In a browser session, Internet Explorer of Windows 8 and later may host
  // the program itself; elsewhere the program must run.
  BrowserSession session;
  UseEnvironmentProperties(&session);
  const std::string ie11 = "Mozilla/5.0 (Windows NT 6.3; Trident/7.0; rv:11.0) like Gecko";
  const std::string chrome = "Mozilla/5.0 (Windows NT 10.0) AppleWebKit/537.36 Chrome/120.0.0.0 Safari/537.36";
  struct Case {
    const char* os_version;
    std::string user_agent;
    int status;
  } cases[] = {
      {"6.2", ie11, 0},
      {"10.0", ie11, 0},
      {"6.1", ie11, 9},
      {"10.0", chrome, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.os_version) + " " + c.user_agent);
    session.Set(kBrowserUserAgent, c.user_agent);
    session.Set(kLocalOsName, "windows");
    session.Set(kLocalOsBit, "64");
    session.Set(kLocalOsVersion, c.os_version);
    EXPECT_EQ(c.status, CheckProcessCondition(lookup, 0, ""));
  }
  UseEnvironmentProperties(nullptr);
}

}  // namespace
}  // namespace corvale
