#include "uninstall/win/directory_tree_removal.h"

#include <windows.h>

#include <vector>

#include "core/win/scoped_handles.h"

namespace corvale {

namespace {

struct TreeListing {
  std::vector<std::wstring> files;
  std::vector<std::wstring> directories;  // children before their parents
  std::vector<std::wstring> links;        // folder links, removed as links
};

bool IsDotEntry(const wchar_t* name) {
  return (name[0] == L'.' && name[1] == L'\0') || (name[0] == L'.' && name[1] == L'.' && name[2] == L'\0');
}

void Collect(const std::wstring& directory, TreeListing* listing) {
  WIN32_FIND_DATAW entry;
  ScopedFind find(FindFirstFileW((directory + L"\\*.*").c_str(), &entry));
  if (find.Valid()) {
    do {
      if (IsDotEntry(entry.cFileName)) continue;
      std::wstring path = directory + L"\\" + entry.cFileName;
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        listing->files.push_back(path);
      } else if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        // A junction or directory link: its target is not ours.
        listing->links.push_back(path);
      } else {
        Collect(path, listing);
      }
    } while (FindNextFileW(find.Get(), &entry));
  }
  listing->directories.push_back(directory);
}

// A read-only file refuses deletion until its attribute is cleared; the
// installer copies files as they come out of their packages, flags included.
bool DeleteOneFile(const std::wstring& path) {
  if (DeleteFileW(path.c_str())) return true;
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0) return false;
  if (!SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) return false;
  if (DeleteFileW(path.c_str())) return true;
  // Still held (open elsewhere): keep the file as it was.
  SetFileAttributesW(path.c_str(), attributes);
  return false;
}

}  // namespace

int RemoveDirectoryTree(const std::wstring& directory) {
  TreeListing listing;
  Collect(directory, &listing);
  int left = 0;
  for (const std::wstring& file : listing.files) {
    if (!DeleteOneFile(file)) ++left;
  }
  for (const std::wstring& link : listing.links) {
    // Removes the link alone; the target and its contents stay.
    if (!RemoveDirectoryW(link.c_str())) ++left;
  }
  for (const std::wstring& folder : listing.directories) {
    if (!RemoveDirectoryW(folder.c_str())) ++left;
  }
  return left;
}

}  // namespace corvale
