#include "uninstall/silent_switch.h"

namespace corvale {

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f'; }

// Only ASCII letters are folded: both switches are ASCII, and a fold that
// depended on the machine's locale could turn some other letter into one of
// theirs.
wchar_t FoldAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

}  // namespace

bool IsSilentCommandLine(const std::wstring& command_line) {
  size_t begin = 0;
  size_t end = command_line.size();
  while (begin < end && IsBlank(command_line[begin])) ++begin;
  while (end > begin && IsBlank(command_line[end - 1])) --end;
  std::wstring folded;
  folded.reserve(end - begin);
  for (size_t i = begin; i < end; ++i) folded.push_back(FoldAscii(command_line[i]));
  return folded == L"/s" || folded == L"/silence";
}

}  // namespace corvale
