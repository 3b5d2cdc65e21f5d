#include "core/win/local_file.h"

#include <windows.h>

#include "core/local_path.h"
#include "core/win/wide_text.h"

namespace corvale {

bool IsLocalFilePath(const std::string& path) {
  if (!IsDriveRootedPath(path)) return false;
  wchar_t root[] = {static_cast<wchar_t>(path[0]), L':', L'\\', L'\0'};
  return GetDriveTypeW(root) != DRIVE_REMOTE;
}

bool LocalFileExists(const std::string& path) {
  if (!IsLocalFilePath(path)) return false;
  DWORD attributes = GetFileAttributesW(ToWide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace corvale
