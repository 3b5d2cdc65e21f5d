/*
 * Turns an expanded hook command into a program path and its parameters. It tries four shapes in a
 * fixed order: quoted text, a path under the extraction folder, a bare name looked up in the
 * System folder, and a full drive path. The helpers test blanks, case-insensitive folder prefixes
 * and whether each step of a relative path is a plain file name. The caller's exists test decides
 * which candidate files count, and HookCommandProblem maps each result code to its message.
 */
#include "admin/hook_command.h"

#include "admin/inf_install_plan.h"

namespace corvale {

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

wchar_t UpperAscii(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

bool StartsWithFolder(const std::wstring& text, const std::wstring& folder) {
  // Requires a backslash right after the folder, so "C:\Pkg" does not match "C:\Pkg2\a.exe", and
  // text equal to the folder alone has no file part.
  if (folder.empty() || text.size() <= folder.size() || text[folder.size()] != L'\\') return false;
  for (std::wstring::size_type i = 0; i < folder.size(); ++i) {
    // Only ASCII letters are compared without case; any other character must match exactly.
    if (UpperAscii(text[i]) != UpperAscii(folder[i])) return false;
  }
  return true;
}

// Non-ASCII characters are never separators, drive colons or parts of a
// device name, so a stand-in letter lets the narrow check judge the name.
std::string AsciiShape(const std::wstring& name) {
  std::string shape;
  for (wchar_t c : name) shape += c < 0x80 ? static_cast<char>(c) : 'x';
  return shape;
}

// A path below a folder, written as its steps: each a plain file name (no
// empty step, "." or "..", "/" or ":" that could lead elsewhere, no device).
bool StaysInside(const std::wstring& relative) {
  if (relative.empty()) return false;
  std::wstring::size_type start = 0;
  while (true) {
    std::wstring::size_type end = relative.find(L'\\', start);
    std::wstring step = relative.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    if (!IsPlainFileName(AsciiShape(step))) return false;
    if (end == std::wstring::npos) return true;
    start = end + 1;
  }
}

std::wstring AfterBlanks(const std::wstring& text, std::wstring::size_type from) {
  while (from < text.size() && IsBlank(text[from])) ++from;
  return from < text.size() ? text.substr(from) : std::wstring();
}

}  // namespace

int ResolveHookCommand(const std::wstring& command, const std::wstring& extract_folder,
                       const std::wstring& system_folder, const FileExistsTest& exists, HookCommand* resolved) {
  // Both fields are cleared first, so a failing result never leaves an earlier program behind.
  resolved->program.clear();
  resolved->parameters.clear();
  std::wstring::size_type start = 0;
  while (start < command.size() && IsBlank(command[start])) ++start;
  if (start == command.size()) return kHookCommandEmpty;
  const std::wstring text = command.substr(start);

  if (text[0] == L'"') {
    std::wstring::size_type end = text.find(L'"', 1);
    // An unclosed quote takes the whole rest as the program and leaves no parameters.
    resolved->program = text.substr(1, end == std::wstring::npos ? std::wstring::npos : end - 1);
    resolved->parameters = end == std::wstring::npos ? std::wstring() : AfterBlanks(text, end + 1);
    return kHookCommandOk;
  }

  if (StartsWithFolder(text, extract_folder)) {
    const std::wstring::size_type inside = extract_folder.size() + 1;
    // Tries cut points from the end backwards, so the longest existing file wins: for "X\setup
    // v2.exe /q" the whole text fails the step check because of "/", then "X\setup v2.exe" is
    // taken before "X\setup" is ever tried.
    for (std::wstring::size_type end = text.size(); end > inside; --end) {
      // A cut is taken only at the end of the text or at a blank that follows a non-blank, so each
      // run of blanks yields one candidate and no candidate ends in a blank.
      if (end != text.size() && !IsBlank(text[end])) continue;
      if (IsBlank(text[end - 1])) continue;
      const std::wstring candidate = text.substr(0, end);
      if (!StaysInside(candidate.substr(inside)) || !exists(candidate)) continue;
      resolved->program = candidate;
      resolved->parameters = AfterBlanks(text, end);
      return kHookCommandOk;
    }
    return kHookCommandNoPackageFile;
  }

  std::wstring::size_type end = 0;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  const std::wstring first = text.substr(0, end);
  const std::wstring parameters = AfterBlanks(text, end);
  // A first word without separators or a colon is a bare name; it is refused when it is a device
  // or otherwise not a plain name, and it is looked for only in the System folder.
  if (first.find_first_of(L"\\/:") == std::wstring::npos) {
    if (!IsPlainFileName(AsciiShape(first))) return kHookCommandUnsafeName;
    if (system_folder.empty()) return kHookCommandNoSystemProgram;
    std::wstring candidate = system_folder + L"\\" + first;
    if (!exists(candidate)) {
      // ".exe" is tried only for names without a dot, so "cmd" may become "cmd.exe" but "tool.bat"
      // is never extended.
      if (first.find(L'.') != std::wstring::npos) return kHookCommandNoSystemProgram;
      candidate += L".exe";
      if (!exists(candidate)) return kHookCommandNoSystemProgram;
    }
    resolved->program = candidate;
    resolved->parameters = parameters;
    return kHookCommandOk;
  }
  // Only a full path on a drive: a relative one would depend on the current
  // folder, a network one on whoever answers there.
  const bool on_drive = first.size() >= 3 && first[1] == L':' && first[2] == L'\\' &&
                        ((first[0] >= L'A' && first[0] <= L'Z') || (first[0] >= L'a' && first[0] <= L'z'));
  if (!on_drive) return kHookCommandNotFullPath;
  if (!exists(first)) return kHookCommandNoFile;
  resolved->program = first;
  resolved->parameters = parameters;
  return kHookCommandOk;
}

const wchar_t* HookCommandProblem(int result) {
  switch (result) {
    case kHookCommandOk:
      return L"";
    case kHookCommandEmpty:
      return L"no program named";
    case kHookCommandNoPackageFile:
      return L"no file of the package is named";
    case kHookCommandNoSystemProgram:
      return L"no such program in the System folder";
    case kHookCommandNoFile:
      return L"no such file";
    case kHookCommandNotFullPath:
      return L"not a full path";
    default:
      return L"not a plain program name";
  }
}

}  // namespace corvale
