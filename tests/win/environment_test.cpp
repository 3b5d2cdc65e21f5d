// Environment detection against the real Wine prefix: the registry values
// Windows 10 and later leave for unmanifested programs, the WOW64 folders,
// and the Windows versions Wine reports per program.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/environment_properties.h"
#include "core/win/os_info.h"
#include "core/win/path_macros.h"
#include "core/win/registry.h"
#include "core/win/wide_text.h"
#include "tests/win/support/fixture_files.h"

namespace corvale {
namespace {

const char kCurrentVersionKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion";
const char kBcdRoot[] = "BCD00000000";
const char kDefaultEntryKey[] =
    "BCD00000000\\Objects\\{9dea862c-5cdd-4e70-acc1-f32b344d4795}\\Elements\\23000003";
const char kEntryId[] = "{5e6f7a11-0c0a-4c1e-9b9e-2f7a00c0ffee}";
const char kEntryDescriptionKey[] =
    "BCD00000000\\Objects\\{5e6f7a11-0c0a-4c1e-9b9e-2f7a00c0ffee}\\Elements\\12000004";

void ClearOsProperties() {
  EnvironmentProperties& properties = CurrentEnvironmentProperties();
  properties.Set(kLocalOsName, "");
  properties.Set(kLocalOsBit, "");
  properties.Set(kLocalOsVersion, "");
}

std::string Env(const char* name) {
  char buffer[1024] = {0};
  DWORD n = GetEnvironmentVariableA(name, buffer, sizeof(buffer));
  return n > 0 && n < sizeof(buffer) ? std::string(buffer, n) : std::string();
}

// Puts the machine into a "Windows 10 or later, reporting 6.2" state and
// takes it out again; the prefix's own values are restored afterwards.
class WindowsVersionRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    had_bcd_ = RegKeyExists(HKEY_LOCAL_MACHINE, kBcdRoot, 0, false);
    saved_major_ = RegReadDword(HKEY_LOCAL_MACHINE, kCurrentVersionKey, "CurrentMajorVersionNumber", 0);
    saved_minor_ = RegReadDword(HKEY_LOCAL_MACHINE, kCurrentVersionKey, "CurrentMinorVersionNumber", 0);
    RegDeleteValue(kCurrentVersionKey, "CurrentMajorVersionNumber", 0);
    RegDeleteValue(kCurrentVersionKey, "CurrentMinorVersionNumber", 0);
    ClearOsProperties();
  }
  void TearDown() override {
    Restore("CurrentMajorVersionNumber", saved_major_);
    Restore("CurrentMinorVersionNumber", saved_minor_);
    if (!had_bcd_) RegDeleteTree(HKEY_LOCAL_MACHINE, kBcdRoot, 0);
    ClearOsProperties();
  }
  void Restore(const char* name, int saved) {
    if (saved == -1) {
      RegDeleteValue(kCurrentVersionKey, name, 0);
    } else {
      RegWriteDword(kCurrentVersionKey, name, static_cast<DWORD>(saved), 0);
    }
  }
  void BootEntry(const std::string& description) {
    ASSERT_EQ(0, RegWriteString(HKEY_LOCAL_MACHINE, kDefaultEntryKey, "Element", kEntryId, 0));
    ASSERT_EQ(0, RegWriteString(HKEY_LOCAL_MACHINE, kEntryDescriptionKey, "Element", description, 0));
  }

  bool had_bcd_ = false;
  int saved_major_ = -1;
  int saved_minor_ = -1;
};

TEST_F(WindowsVersionRegistry, RefinesOnlyWhenTheMachineSaysTen) {
  struct Case {
    int major_in, minor_in;
    int registry_major, registry_minor;  // -1: value absent
    const char* description;             // nullptr: no boot entry
    bool refined;
    int major_out, minor_out;
  } cases[] = {
      {6, 2, -1, -1, "Windows 10", false, 6, 2},  // the machine is really 6.2
      {6, 2, 10, 0, "Windows 10", true, 10, 0},
      {6, 2, 10, 0, "Windows 11", true, 11, 0},
      {6, 2, 10, 0, "Windows Server 2025", true, 12, 0},
      {6, 2, 10, 0, "", false, 6, 2},
      {6, 2, 10, 0, nullptr, false, 6, 2},
      {10, 0, -1, 0, "Windows 11", true, 11, 0},  // a manifested program already sees 10
      {6, 2, 10, -1, "Windows 10", true, 10, 0},  // no minor number: 10.0, not the 2 of 6.2
      {6, 3, 10, -1, "Windows 11", true, 11, 0},
      {10, 0, 10, 5, "Windows 10", true, 10, 5},
      {10, 1, -1, -1, "Windows 10", true, 10, 1},  // a manifested program was told the real minor
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description == nullptr ? "(no entry)" : c.description);
    RegDeleteTree(HKEY_LOCAL_MACHINE, "BCD00000000\\Objects", 0);
    Restore("CurrentMajorVersionNumber", c.registry_major);
    Restore("CurrentMinorVersionNumber", c.registry_minor);
    if (c.description != nullptr) BootEntry(c.description);
    int major = c.major_in;
    int minor = c.minor_in;
    EXPECT_EQ(c.refined, RefineWindowsVersion(&major, &minor));
    EXPECT_EQ(c.major_out, major);
    EXPECT_EQ(c.minor_out, minor);
  }
}

// Wine reports 6.2 to an unmanifested program set to Windows 10, as Windows does.
TEST_F(WindowsVersionRegistry, DetectedVersionPerWindowsRelease) {
  const std::string app_key = "Software\\Wine\\AppDefaults\\os_probe.exe";
  struct Case {
    const char* wine_version;
    bool windows10_registry;
    const char* expected;
  } cases[] = {
      {"winxp", false, "0|windows|64|5.1"},
      {"win7", false, "0|windows|64|6.1"},
      {"win10", false, "0|windows|64|6.2"},
      {"win10", true, "0|windows|64|10.0"},
  };
  std::string probe = testing_support::TestBinDir() + "\\os_probe.exe";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.wine_version) + (c.windows10_registry ? " with registry" : ""));
    ASSERT_EQ(0, RegWriteString(HKEY_CURRENT_USER, app_key, "Version", c.wine_version, 0));
    RegDeleteTree(HKEY_LOCAL_MACHINE, "BCD00000000\\Objects", 0);
    Restore("CurrentMajorVersionNumber", c.windows10_registry ? 10 : -1);
    Restore("CurrentMinorVersionNumber", c.windows10_registry ? 0 : -1);
    if (c.windows10_registry) BootEntry("Windows 10");
    int exit_code = 0;
    std::string out = testing_support::RunCaptured("\"" + probe + "\" {localLow}\\a", 30000, &exit_code);
    EXPECT_EQ(0, exit_code);
    // XP has no LocalLow folder: program folders stand in for it.
    const std::string local_low = std::string(c.wine_version) == "winxp"
                                      ? Env("ProgramFiles") + "\\a"
                                      : Env("USERPROFILE") + "\\AppData\\LocalLow\\a";
    EXPECT_EQ(std::string(c.expected) + "\r\n" + local_low + "\r\n", out);
  }
  RegDeleteTree(HKEY_CURRENT_USER, app_key, 0);
}

class EnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearOsProperties(); }
  void TearDown() override { ClearOsProperties(); }
};

TEST_F(EnvironmentTest, CachedPropertiesWinEvenWhenWrong) {
  EnvironmentProperties& properties = CurrentEnvironmentProperties();
  properties.Set(kLocalOsName, "beos");
  properties.Set(kLocalOsBit, "16");
  properties.Set(kLocalOsVersion, "99.9");
  OsInfo os;
  ASSERT_EQ(kOsInfoOk, GetOsInfo(&os));
  EXPECT_EQ("beos", os.name);
  EXPECT_EQ(16, os.bits);
  EXPECT_EQ("99.9", os.version);

  // One missing property means detection, which then fills all three.
  properties.Set(kLocalOsBit, "");
  ASSERT_EQ(kOsInfoOk, GetOsInfo(&os));
  EXPECT_EQ("windows", os.name);
  EXPECT_EQ(64, os.bits);
  EXPECT_EQ("6.1", os.version);
  EXPECT_EQ("windows", properties.Get(kLocalOsName));
  EXPECT_EQ("64", properties.Get(kLocalOsBit));
  EXPECT_EQ("6.1", properties.Get(kLocalOsVersion));
}

TEST_F(EnvironmentTest, IsWow64InTheTestPrefix) { EXPECT_TRUE(IsWow64()); }

TEST_F(EnvironmentTest, PathMacrosOnWow64) {
  const std::string x86 = Env("ProgramFiles(x86)");
  const std::string native = Env("ProgramW6432");
  const std::string windir = Env("windir");
  ASSERT_FALSE(x86.empty());
  ASSERT_FALSE(native.empty());
  ASSERT_NE(x86, native);
  struct Case {
    const char* path;
    bool only32, real;
    std::string expected;
  } cases[] = {
      {"{programFilesDir}\\Vendor", false, true, native + "\\Vendor"},
      {"{programFilesDir}\\Vendor", true, true, x86 + "\\Vendor"},  // only32 wins over real
      {"{programFilesDir}\\Vendor", false, false, x86 + "\\Vendor"},
      {"{system32Dir}\\drivers", false, true, windir + "\\system32\\drivers"},
      {"{sysDrive}\\{winDir}", false, false, Env("SystemDrive") + "\\" + windir},
      {"{romancing}\\a", false, false, Env("APPDATA") + "\\a"},
      {"{local}\\a", false, false, Env("LOCALAPPDATA") + "\\a"},
      {"{localLow}\\a", false, false, Env("USERPROFILE") + "\\AppData\\LocalLow\\a"},
      {"\\\\{winDir}\\a", false, false, windir + "\\a"},  // leading backslashes vanish
      {"{unknown}\\{winDir", false, false, "{unknown}\\{winDir"},
      {"C:\\plain\\path", false, false, "C:\\plain\\path"},
      {"", false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.expected, ExpandPathMacros(c.path, c.only32, c.real));
  }
}

// A page may claim another OS; the folders follow what it claims.
TEST_F(EnvironmentTest, PathMacrosFollowTheOsProperties) {
  EnvironmentProperties& properties = CurrentEnvironmentProperties();
  properties.Set(kLocalOsName, "windows");
  properties.Set(kLocalOsBit, "32");
  properties.Set(kLocalOsVersion, "5.1");
  const std::string x86 = Env("ProgramFiles(x86)");
  const std::string windir = Env("windir");
  // 32-bit OS claimed while running under WOW64: the x86 folders, put back
  // to the native names when real is asked for.
  EXPECT_EQ(x86 + "\\a", ExpandPathMacros("{localLow}\\a", false, false));
  EXPECT_EQ(x86, ExpandPathMacros("{romancing}", false, false));
  EXPECT_EQ(windir + "\\syswow64", ExpandPathMacros("{system32Dir}", false, false));
  EXPECT_EQ(windir + "\\system32", ExpandPathMacros("{system32Dir}", false, true));
  EXPECT_EQ(windir + "\\syswow64", ExpandPathMacros("{system32Dir}", true, true));
}

// The programs under test run from an install folder like users' ones:
// below "Program Files (x86)", with blanks, parentheses and a character
// outside ASCII in its name, so that every path the product builds from
// it (working folder, manager, packages) has them too.
TEST(TestInstallFolder, HasBlanksParenthesesAndACharacterOutsideAscii) {
  std::string folder = testing_support::TestBinDir();
  EXPECT_EQ(0u, folder.find("C:\\Program Files (x86)\\")) << folder;
  std::string name = folder.substr(folder.rfind('\\') + 1);
  EXPECT_NE(std::string::npos, name.find(' ')) << name;
  EXPECT_NE(std::string::npos, name.find('(')) << name;
  bool outside_ascii = false;
  for (char c : name) outside_ascii = outside_ascii || static_cast<unsigned char>(c) >= 0x80;
  EXPECT_TRUE(outside_ascii) << name;
}

}  // namespace
}  // namespace corvale
