// The one check every path passes before the status checks or the install
// manager touch the file it names (condition results, located modules,
// repair and removal): see core/local_path.h for why.
#ifndef CORVALE_CORE_WIN_LOCAL_FILE_H
#define CORVALE_CORE_WIN_LOCAL_FILE_H

#include <string>

namespace corvale {

// A drive-rooted path (IsDriveRootedPath) on a drive that is not a network
// share (GetDriveType is not DRIVE_REMOTE). Anything else counts as not
// found, without any file system call on the path itself.
bool IsLocalFilePath(const std::string& path);

// The path names an existing file, not a folder; no check of where it lies
// (for paths the product made itself, such as its extraction folder).
bool IsExistingFileNotFolder(const std::wstring& path);

// IsLocalFilePath, and IsExistingFileNotFolder.
bool LocalFileExists(const std::string& path);

}  // namespace corvale

#endif
