#include "uninstall/install_directory_check.h"

#include <vector>

namespace corvale {

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// Components between separators, empty ones (doubled separators) dropped.
std::vector<std::wstring> Components(const std::wstring& path, size_t from) {
  std::vector<std::wstring> parts;
  std::wstring part;
  for (size_t i = from; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part.push_back(path[i]);
    }
  }
  return parts;
}

// Windows drops trailing dots and spaces of a path component, so "..",
// "..." and " " all name the parent or the folder itself.
bool NamesNoNewFolder(const std::wstring& component) {
  return component.find_first_not_of(L". ") == std::wstring::npos;
}

bool AllNameFolders(const std::vector<std::wstring>& parts) {
  for (const std::wstring& part : parts) {
    if (NamesNoNewFolder(part)) return false;
  }
  return true;
}

}  // namespace

std::wstring RemovableInstallDirectory(const std::wstring& value) {
  std::wstring path = value;
  while (!path.empty() && IsSeparator(path[path.size() - 1])) path.erase(path.size() - 1);

  if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == L':' && IsSeparator(path[2])) {
    std::vector<std::wstring> parts = Components(path, 3);
    if (parts.empty() || !AllNameFolders(parts)) return std::wstring();
    return path;
  }
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    // "\\?\" and "\\.\" reach devices and raw namespaces: never ours.
    if (path.size() >= 3 && (path[2] == L'?' || path[2] == L'.')) return std::wstring();
    std::vector<std::wstring> parts = Components(path, 2);
    // Server and share, then at least one folder of our own.
    if (parts.size() < 3 || !AllNameFolders(parts)) return std::wstring();
    return path;
  }
  return std::wstring();
}

}  // namespace corvale
