#include "admin/working_folder_path.h"

namespace corvale {

const wchar_t kWorkingFolderName[] = L"tovarel_temp";

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

bool IsRefusedCharacter(wchar_t c) {
  return c < 0x20 || c == L':' || c == L'*' || c == L'?' || c == L'"' || c == L'<' || c == L'>' || c == L'|';
}

// The components of `path` from `from` on, each a name of a folder of its
// own: none empty, none only dots and blanks, no refused character.
// `minimum` components are needed.
bool NamesFolders(const std::wstring& path, size_t from, size_t minimum) {
  size_t count = 0;
  size_t start = from;
  for (size_t i = from; i <= path.size(); ++i) {
    if (i < path.size() && !IsSeparator(path[i])) {
      if (IsRefusedCharacter(path[i])) return false;
      continue;
    }
    std::wstring component = path.substr(start, i - start);
    if (component.find_first_not_of(L". ") == std::wstring::npos) return false;
    ++count;
    start = i + 1;
  }
  return count >= minimum;
}

}  // namespace

std::wstring WorkingFolderPath(const std::wstring& install_folder) {
  std::wstring base = install_folder;
  while (!base.empty() && IsSeparator(base[base.size() - 1])) base.erase(base.size() - 1);

  bool named = false;
  if (base.size() >= 2 && IsDriveLetter(base[0]) && base[1] == L':') {
    // "X:\" is the drive root; "X:" and "X:name" are relative to the
    // drive's current folder.
    named = install_folder.size() >= 3 && IsSeparator(install_folder[2]) &&
            (base.size() == 2 || NamesFolders(base, 3, 1));
  } else if (base.size() >= 2 && IsSeparator(base[0]) && IsSeparator(base[1])) {
    named = base.size() >= 3 && base[2] != L'?' && base[2] != L'.' && NamesFolders(base, 2, 2);
  }
  if (!named) return std::wstring();
  return base + L"\\" + kWorkingFolderName + L"\\";
}

}  // namespace corvale
