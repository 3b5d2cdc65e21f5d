// Where the install manager saves and extracts packages during a run: a
// folder of its own below the product's install folder. The install folder
// comes from the registry, and everything below the working folder is
// deleted before and after a run, so the path is only made from an install
// folder that names a real place.
#ifndef CORVALE_ADMIN_WORKING_FOLDER_PATH_H
#define CORVALE_ADMIN_WORKING_FOLDER_PATH_H

#include <string>

namespace corvale {

extern const wchar_t kWorkingFolderName[];  // L"tovarel_temp"

// install folder (trailing separators dropped) + "\tovarel_temp\" when the
// install folder is an absolute path on a drive ("X:\...", the drive root
// too) or a share ("\\server\share\..."), with no "." or ".." steps (no
// component made only of dots and blanks, which Windows shortens into one),
// no empty component inside, no device namespace ("\\?\", "\\.\"), no
// control characters and none of : * ? " < > | after the drive. Empty
// otherwise.
std::wstring WorkingFolderPath(const std::wstring& install_folder);

}  // namespace corvale

#endif
