// The uninstaller's platform-free rules, case by case: which command lines
// are silent and which install directories it may remove at all.
#include <gtest/gtest.h>

#include <string>

#include "core/win/wide_text.h"
#include "uninstall/install_directory_check.h"
#include "uninstall/silent_switch.h"

namespace corvale {
namespace {

TEST(UninstallRulesTest, SilentOnlyForTheWholeSwitch) {
  struct Case {
    const wchar_t* command_line;
    bool silent;
  };
  const Case kCases[] = {
      {L"/s", true},          {L"/S", true},           {L"/silence", true},    {L"/SiLeNcE", true},
      {L" \t/s\r\n ", true},  {L"\v\f/silence ", true}, {L"", false},          {L"   ", false},
      {L"/s x", false},       {L"x /s", false},        {L"/s/s", false},       {L"/silent", false},
      {L"/sil", false},       {L"-s", false},          {L"\"/s\"", false},     {L"/ s", false},
      {L"/s\x00A0", false},   // no-break space is not trimmed
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.silent, IsSilentCommandLine(c.command_line)) << ToNarrow(c.command_line);
  }
}

TEST(UninstallRulesTest, InstallDirectoryMustNameAFolderBelowARoot) {
  struct Case {
    const wchar_t* value;
    const wchar_t* removable;  // empty: refused
  };
  const Case kCases[] = {
      {L"C:\\Program Files\\Tovarel\\Corvale", L"C:\\Program Files\\Tovarel\\Corvale"},
      {L"C:\\Program Files\\Tovarel\\Corvale\\", L"C:\\Program Files\\Tovarel\\Corvale"},
      {L"d:/corvale//", L"d:/corvale"},
      {L"C:\\Corvale\\..data", L"C:\\Corvale\\..data"},
      {L"\\\\server\\share\\Corvale", L"\\\\server\\share\\Corvale"},
      // Roots, whole drives and shares.
      {L"C:\\", L""},
      {L"C:", L""},
      {L"C:\\\\\\", L""},
      {L"\\\\server\\share", L""},
      {L"\\\\server\\share\\", L""},
      {L"\\\\server", L""},
      // Device and raw namespaces.
      {L"\\\\?\\C:\\Corvale", L""},
      {L"\\\\.\\C:\\Corvale", L""},
      // Relative to the current directory or drive.
      {L"Corvale", L""},
      {L".\\Corvale", L""},
      {L"\\Program Files\\Corvale", L""},
      {L"C:Corvale", L""},
      {L"", L""},
      // Steps that climb or stay: Windows trims trailing dots and spaces.
      {L"C:\\Corvale\\..", L""},
      {L"C:\\Program Files\\..\\", L""},
      {L"C:\\Corvale\\.\\x", L""},
      {L"C:\\Corvale\\...", L""},
      {L"C:\\. .", L""},
      {L"\\\\server\\share\\..", L""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(std::wstring(c.removable), RemovableInstallDirectory(c.value)) << ToNarrow(c.value);
  }
}

}  // namespace
}  // namespace corvale
