#include "admin/win/working_folder.h"

#include <windows.h>

#include <string>

#include "admin/working_folder_path.h"
#include "core/win/install_location.h"
#include "core/win/scoped_handles.h"
#include "core/win/wide_text.h"

namespace corvale {

namespace {

std::wstring WithoutTrailingSlash(const std::wstring& folder) {
  std::wstring trimmed = folder;
  while (!trimmed.empty() && (trimmed.back() == L'\\' || trimmed.back() == L'/')) trimmed.pop_back();
  return trimmed;
}

// A setup program that has just ended can keep its image and its working
// folder busy for a moment after its process handle is signalled.
bool RemoveWithRetry(const std::wstring& path, bool folder) {
  for (int attempt = 0; attempt < 30; ++attempt) {
    if (folder ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str())) return true;
    DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return false;
    Sleep(100);
  }
  return false;
}

// Deletes every file and sub-folder below `folder`; true when all went.
bool EmptyFolder(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  ScopedFind find(FindFirstFileW((folder + L"\\*.*").c_str(), &found));
  if (!find) return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
  bool all = true;
  do {
    std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    std::wstring path = folder + L"\\" + name;
    // Setup programs and cabinets may leave read-only files behind.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
      SetFileAttributesW(path.c_str(), found.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
    }
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // A junction is removed as a link, never followed into.
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && !EmptyFolder(path)) all = false;
      if (!RemoveWithRetry(path, true)) all = false;
    } else if (!RemoveWithRetry(path, false)) {
      all = false;
    }
  } while (FindNextFileW(find.Get(), &found));
  return all;
}

}  // namespace

int DeleteWorkingFolder(const std::wstring& folder) {
  std::wstring path = WithoutTrailingSlash(folder);
  if (path.empty()) return 1;
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
  // A link in the working folder's place is removed as a link: emptying it
  // would delete whatever it points to, with the manager's rights.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return RemoveWithRetry(path, true) ? 0 : 1;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return 1;
  EmptyFolder(path);
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  return RemoveWithRetry(path, true) ? 0 : 1;
}

std::wstring CreateWorkingFolderIn(const std::wstring& install_folder) {
  std::wstring folder = WorkingFolderPath(install_folder);
  if (folder.empty()) return std::wstring();
  std::wstring path = WithoutTrailingSlash(folder);
  DeleteWorkingFolder(path);
  if (!CreateDirectoryW(path.c_str(), NULL)) {
    // What is left may be a folder that could not be emptied (a file in it
    // still open), but also a file or a link of that name, where no package
    // may go.
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      return std::wstring();
    }
  }
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN);
  return path + L"\\";
}

std::wstring CreateWorkingFolder() { return CreateWorkingFolderIn(ToWide(InstallDirectory())); }

}  // namespace corvale
