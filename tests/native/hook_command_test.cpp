// Which program an INF hook command starts: inside the extraction folder
// the longest existing file before a blank, bare names only from the
// System folder, and never a candidate the shell would complete elsewhere.
#include "admin/hook_command.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace corvale {
namespace {

const std::wstring kFolder = L"C:\\Program Files (x86)\\Tovarel Corvale\\tovarel_temp\\pkg.cab_files";
const std::wstring kSystem = L"C:\\Windows\\system32";

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST(HookCommand, ProgramAndParameters) {
  // The files that exist; everything else does not. C:\Program.exe is the
  // planted program at the folder's first blank.
  const std::set<std::wstring> files = {
      L"C:\\Program.exe",
      L"C:\\Program Files (x86)\\Tovarel.exe",
      kFolder + L"\\setup.exe",
      kFolder + L"\\my setup.exe",
      kFolder + L"\\my",
      kFolder + L"\\sub\\tool.exe",
      kFolder + L"\\a.msi",
      kFolder + L"\\NUL",
      kSystem + L"\\msiexec.exe",
      kSystem + L"\\probe",
      L"C:\\Tools\\run.exe",
      L"setup.exe",  // in the current folder: never taken
  };
  FileExistsTest exists = [&](const std::wstring& path) { return files.count(path) != 0; };
  struct Case {
    std::wstring command;
    int result;
    std::wstring program;
    std::wstring parameters;
  };
  const Case cases[] = {
      {kFolder + L"\\setup.exe /q", kHookCommandOk, kFolder + L"\\setup.exe", L"/q"},
      {kFolder + L"\\setup.exe", kHookCommandOk, kFolder + L"\\setup.exe", L""},
      {L"  " + kFolder + L"\\setup.exe \t /q  /r", kHookCommandOk, kFolder + L"\\setup.exe", L"/q  /r"},
      {kFolder + L"\\my setup.exe /q", kHookCommandOk, kFolder + L"\\my setup.exe", L"/q"},  // the longest wins
      {kFolder + L"\\my other.exe /q", kHookCommandOk, kFolder + L"\\my", L"other.exe /q"},
      {kFolder + L"\\sub\\tool.exe x", kHookCommandOk, kFolder + L"\\sub\\tool.exe", L"x"},
      {kFolder + L"\\missing.exe /q", kHookCommandNoPackageFile, L"", L""},
      {kFolder + L"\\..\\..\\..\\Tovarel.exe /q", kHookCommandNoPackageFile, L"", L""},
      {kFolder + L"\\.\\setup.exe", kHookCommandNoPackageFile, L"", L""},
      {kFolder + L"\\NUL", kHookCommandNoPackageFile, L"", L""},
      {kFolder + L"\\", kHookCommandNoPackageFile, L"", L""},
      {L"\"" + kFolder + L"\\setup.exe\" /q", kHookCommandOk, kFolder + L"\\setup.exe", L"/q"},
      {L"\"" + kFolder + L"\\a b.exe\"", kHookCommandOk, kFolder + L"\\a b.exe", L""},  // quoted: as written
      {L"msiexec.exe /i \"" + kFolder + L"\\a.msi\"", kHookCommandOk, kSystem + L"\\msiexec.exe",
       L"/i \"" + kFolder + L"\\a.msi\""},
      {L"msiexec /i x.msi", kHookCommandOk, kSystem + L"\\msiexec.exe", L"/i x.msi"},
      {L"probe", kHookCommandOk, kSystem + L"\\probe", L""},
      {L"setup.exe /q", kHookCommandNoSystemProgram, L"", L""},
      {L"notthere", kHookCommandNoSystemProgram, L"", L""},
      {L"NUL /q", kHookCommandUnsafeName, L"", L""},
      {L"msiexec.exe. /i", kHookCommandUnsafeName, L"", L""},
      {L"C:\\Tools\\run.exe /x", kHookCommandOk, L"C:\\Tools\\run.exe", L"/x"},
      {L"C:\\Program Files (x86)\\Tovarel.exe", kHookCommandNoFile, L"", L""},  // never C:\Program(.exe)
      {L"C:\\Program", kHookCommandNoFile, L"", L""},
      {L"sub\\tool.exe", kHookCommandNotFullPath, L"", L""},
      {L"\\\\server\\share\\x.exe", kHookCommandNotFullPath, L"", L""},
      {L"C:x.exe", kHookCommandNotFullPath, L"", L""},
      {L"", kHookCommandEmpty, L"", L""},
      {L" \t ", kHookCommandEmpty, L"", L""},
  };
  for (const Case& c : cases) {
    HookCommand hook;
    hook.program = L"left over";
    EXPECT_EQ(c.result, ResolveHookCommand(c.command, kFolder, kSystem, exists, &hook)) << Narrow(c.command);
    EXPECT_EQ(Narrow(c.program), Narrow(hook.program)) << Narrow(c.command);
    EXPECT_EQ(Narrow(c.parameters), Narrow(hook.parameters)) << Narrow(c.command);
  }
}

// Every candidate the resolver asks about lies inside the extraction
// folder; the shorter prefixes before the folder's own blanks never are.
TEST(HookCommand, NeverAsksAboutPathsOutsideTheFolder) {
  std::set<std::wstring> asked;
  FileExistsTest exists = [&](const std::wstring& path) {
    asked.insert(path);
    return false;
  };
  HookCommand hook;
  EXPECT_EQ(kHookCommandNoPackageFile,
            ResolveHookCommand(kFolder + L"\\a b c.exe /q /r", kFolder, kSystem, exists, &hook));
  // "a b c.exe", "a b" and "a"; the longer ones hold "/", which no name does.
  EXPECT_EQ(3u, asked.size());
  for (const std::wstring& path : asked) {
    EXPECT_EQ(0u, path.find(kFolder + L"\\")) << Narrow(path);
  }
}

}  // namespace
}  // namespace corvale
