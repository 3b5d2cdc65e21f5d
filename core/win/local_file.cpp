#include "core/win/local_file.h"

#include <windows.h>

#include "core/local_path.h"
#include "core/win/lookup_session.h"
#include "core/win/wide_text.h"

namespace corvale {

namespace {

// Within a LookupSession each drive's type is asked once: under Wine one
// GetDriveTypeW took more than a millisecond, and a list asks it for every
// file it looks at.
UINT DriveType(char letter) {
  wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', L'\0'};
  LookupSession* session = LookupSession::Current();
  if (session == nullptr) return GetDriveTypeW(root);
  const char drive = (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter - 'A' + 'a') : letter;
  auto kept = session->drive_types.find(drive);
  if (kept != session->drive_types.end()) return kept->second;
  UINT type = GetDriveTypeW(root);
  session->drive_types[drive] = type;
  return type;
}

}  // namespace

bool IsLocalFilePath(const std::string& path) {
  if (!IsDriveRootedPath(path)) return false;
  return DriveType(path[0]) != DRIVE_REMOTE;
}

bool IsExistingFileNotFolder(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool LocalFileExists(const std::string& path) {
  if (!IsLocalFilePath(path)) return false;
  return IsExistingFileNotFolder(ToWide(path));
}

}  // namespace corvale
