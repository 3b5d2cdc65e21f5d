// Names and folders that come from packages and from the registry before
// anything is written or deleted under them: cabinet members, and the
// install manager's working folder below the install folder.
#include <gtest/gtest.h>

#include <string>

#include "admin/cabinet_member_name.h"
#include "admin/working_folder_path.h"

namespace corvale {
namespace {

TEST(CabinetMemberName, OnlyNamesInsideTheFolder) {
  const struct {
    const char* name;
    bool accepted;
  } cases[] = {
      {"setup.inf", true},
      {"sub\\dir\\control.dll", true},
      {"sub/control.dll", true},
      {"\xb0\xa1\xb3\xaa.dll", true},  // Korean in code page 949
      {"", false},
      {"\\control.dll", false},
      {"sub\\\\control.dll", false},
      {"sub\\", false},
      {"..\\evil.exe", false},
      {"sub\\..\\..\\evil.exe", false},
      {".\\control.dll", false},
      {"...\\evil.exe", false},     // Windows reads the piece as ".."
      {".. \\evil.exe", false},
      {"sub\\control.dll.", false},  // another file than the name says
      {"C:\\Windows\\evil.exe", false},
      {"C:evil.exe", false},
      {"control.dll:stream", false},
      {"tab\there.dll", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.accepted, IsCabinetMemberName(c.name)) << c.name;
}

TEST(WorkingFolderPath, BelowAnAbsoluteInstallFolderOnly) {
  const struct {
    const wchar_t* install;
    const wchar_t* working;  // empty: refused
  } cases[] = {
      {L"C:\\Program Files (x86)\\Tovarel\\Corvale", L"C:\\Program Files (x86)\\Tovarel\\Corvale\\tovarel_temp\\"},
      {L"C:\\Program Files (x86)\\Tovarel\\Corvale\\\\", L"C:\\Program Files (x86)\\Tovarel\\Corvale\\tovarel_temp\\"},
      {L"c:/corvale/", L"c:/corvale\\tovarel_temp\\"},
      {L"D:\\", L"D:\\tovarel_temp\\"},
      {L"\\\\server\\share\\corvale", L"\\\\server\\share\\corvale\\tovarel_temp\\"},
      {L"\\\\server\\share", L"\\\\server\\share\\tovarel_temp\\"},
      {L"C:\\\uac00\ud55c\\x", L"C:\\\uac00\ud55c\\x\\tovarel_temp\\"},
      {L"", L""},
      {L"corvale", L""},                 // relative to wherever the manager runs
      {L"\\corvale", L""},               // relative to the current drive
      {L"C:", L""},                      // the drive's current folder
      {L"C:corvale", L""},
      {L"C:\\a\\..\\b", L""},
      {L"C:\\a\\.", L""},
      {L"C:\\a\\...\\b", L""},
      {L"C:\\a\\. \\b", L""},
      {L"C:\\a\\\\b", L""},
      {L"\\\\?\\C:\\corvale", L""},
      {L"\\\\.\\PhysicalDrive0", L""},
      {L"\\\\server", L""},
      {L"\\\\\\server\\share", L""},
      {L"C:\\corvale:stream", L""},
      {L"C:\\cor*vale", L""},
      {L"C:\\cor\nvale", L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::wstring(c.working), WorkingFolderPath(c.install)) << std::string(c.install, c.install + wcslen(c.install));
  }
}

}  // namespace
}  // namespace corvale
