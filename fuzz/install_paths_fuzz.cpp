// The install folder is read from the registry and becomes the base of the
// install manager's working folder (emptied before and after each run) and
// of what the uninstaller removes. Whatever the value holds, an accepted
// path must be absolute, free of "." and ".." steps as Windows reads them,
// and the working folder must lie below the install folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "admin/working_folder_path.h"
#include "uninstall/install_directory_check.h"

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::wstring WithoutTrailingSeparators(std::wstring path) {
  while (!path.empty() && IsSeparator(path[path.size() - 1])) path.erase(path.size() - 1);
  return path;
}

// The root part: "X:" of a drive path, "\\server\share" of a share path
// (runs of separators count as one); `*rest` gets where the folders begin.
// False for anything else.
bool SplitRoot(const std::wstring& path, size_t* rest) {
  if (path.size() >= 2 && path[1] == L':' &&
      ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'))) {
    *rest = 2;
    return path.size() == 2 || IsSeparator(path[2]);
  }
  if (path.size() < 3 || !IsSeparator(path[0]) || !IsSeparator(path[1])) return false;
  if (path[2] == L'?' || path[2] == L'.') return false;
  size_t at = 2;
  for (int part = 0; part < 2; ++part) {
    while (at < path.size() && IsSeparator(path[at])) ++at;
    size_t start = at;
    while (at < path.size() && !IsSeparator(path[at])) ++at;
    if (at == start) return false;
  }
  *rest = at;
  return true;
}

// Folders below the root, as Windows reads them: none only dots and blanks.
int FolderSteps(const std::wstring& path, size_t from, bool* dot_step) {
  int count = 0;
  std::wstring component;
  for (size_t i = from; i <= path.size(); ++i) {
    if (i < path.size() && !IsSeparator(path[i])) {
      component.push_back(path[i]);
      continue;
    }
    if (!component.empty()) {
      if (component.find_first_not_of(L". ") == std::wstring::npos) *dot_step = true;
      ++count;
    }
    component.clear();
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Registry texts are UTF-16: every pair of bytes is one character.
  std::wstring value;
  for (size_t i = 0; i + 1 < size; i += 2) value.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));

  const std::wstring base = WithoutTrailingSeparators(value);
  std::wstring folder = corvale::WorkingFolderPath(value);
  if (!folder.empty()) {
    const std::wstring tail = std::wstring(L"\\") + corvale::kWorkingFolderName + L"\\";
    if (folder != base + tail) std::abort();
    size_t rest = 0;
    bool dot_step = false;
    if (!SplitRoot(base, &rest)) std::abort();
    FolderSteps(base, rest, &dot_step);
    if (dot_step) std::abort();
    for (size_t i = 2; i < base.size(); ++i) {
      if (base[i] < 0x20 || base[i] == L':') std::abort();
    }
    // "X:" or "X:name" without a separator is relative to the drive's
    // current folder.
    if (value[1] == L':' && !IsSeparator(value[2])) std::abort();
    // Asking again with the answer's own folder gives the same place.
    if (corvale::WorkingFolderPath(base + L"\\") != folder) std::abort();
  }

  std::wstring removable = corvale::RemovableInstallDirectory(value);
  if (!removable.empty()) {
    if (removable != base) std::abort();
    size_t rest = 0;
    bool dot_step = false;
    if (!SplitRoot(base, &rest)) std::abort();
    if (FolderSteps(base, rest, &dot_step) < 1 || dot_step) std::abort();
  }
  return 0;
}
