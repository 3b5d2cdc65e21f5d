/*
 * Expands the directory macros used in module conditions and package paths into real folders,
 * using environment variables, the process's WOW64 state and the detected bit count.
 * ExpandPathMacros splits a path at backslashes and passes each piece to ExpandPathMacro.
 */
#include "core/win/path_macros.h"

#include <windows.h>

#include <vector>

#include "core/text_util.h"
#include "core/win/os_info.h"
#include "core/win/wide_text.h"

namespace corvale {

namespace {

std::string EnvironmentText(const wchar_t* name) {
  // The first call gives the size needed, terminator included; a second call that writes nothing
  // or more than that size gives empty text.
  DWORD units = GetEnvironmentVariableW(name, NULL, 0);
  if (units == 0) return std::string();
  std::vector<wchar_t> buffer(units + 1, L'\0');
  DWORD written = GetEnvironmentVariableW(name, &buffer[0], units + 1);
  if (written == 0 || written > units) return std::string();
  return ToNarrow(&buffer[0], written);
}

std::string ProgramFilesDir(bool use_x86, bool only32, bool real) {
  std::string dir = EnvironmentText(use_x86 ? L"ProgramFiles(x86)" : L"ProgramFiles");
  // With real set and only32 unset, "C:\Program Files (x86)" loses its " (x86)" suffix.
  if (real && !only32) dir = ReplaceAll(dir, " (x86)", "");
  return dir;
}

}  // namespace

std::string ExpandPathMacro(const std::string& token, bool only32, bool real) {
  if (token.size() < 2 || token[0] != '{' || token[token.size() - 1] != '}') return std::string();
  const bool is_known = token == "{sysDrive}" || token == "{winDir}" || token == "{system32Dir}" ||
                        token == "{programFilesDir}" || token == "{romancing}" || token == "{local}" ||
                        token == "{localLow}";
  if (!is_known) return std::string();

  const bool wow64 = IsWow64();
  OsInfo os;
  GetOsInfo(&os);
  // The 32-bit folders are the "(x86)"/"syswow64" ones when the process sees
  // the 64-bit names, and the plain ones when it already is redirected.
  const bool use_x86 = (os.bits == 32 && wow64) || (os.bits == 64 && !wow64 && only32);

  if (token == "{sysDrive}") return EnvironmentText(L"SystemDrive");
  if (token == "{winDir}") return EnvironmentText(L"windir");
  if (token == "{system32Dir}") {
    // For example, a 64-bit system seen by a native process with only32 set gives windir plus
    // "\syswow64"; real without only32 turns that back into system32.
    std::string dir = EnvironmentText(L"windir") + (use_x86 ? "\\syswow64" : "\\system32");
    if (real && !only32) dir = ReplaceAll(dir, "syswow64", "system32");
    return dir;
  }
  if (token == "{programFilesDir}") return ProgramFilesDir(use_x86, only32, real);
  // XP and Server 2003 have no per-user application-data folders of this kind.
  if (os.version == "5.1" || os.version == "5.2") return ProgramFilesDir(use_x86, only32, real);
  if (token == "{romancing}") return EnvironmentText(L"APPDATA");
  if (token == "{local}") return EnvironmentText(L"LOCALAPPDATA");
  return ReplaceAll(EnvironmentText(L"APPDATA"), "Roaming", "LocalLow");
}

std::string ExpandPathMacros(const std::string& path, bool only32, bool real) {
  std::string result;
  std::vector<std::string> pieces = SplitText(path, "\\");
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::string expanded = ExpandPathMacro(pieces[i], only32, real);
    // A piece that is not a macro, or whose variable is empty, is kept as written.
    if (expanded.empty()) expanded = pieces[i];
    if (!result.empty()) result += "\\";
    result += expanded;
  }
  return result;
}

}  // namespace corvale
