// The folder below the install folder where packages are saved and
// extracted during one install run.
#ifndef CORVALE_ADMIN_WIN_WORKING_FOLDER_H
#define CORVALE_ADMIN_WIN_WORKING_FOLDER_H

#include <string>

namespace corvale {

// The product's install folder + "\tovarel_temp\": emptied of anything an
// earlier run left, created and hidden. Empty when the install folder is
// unknown, is no absolute folder path (WorkingFolderPath), or the folder
// cannot be made.
std::wstring CreateWorkingFolder();
// The same below an explicit folder (no trailing backslash needed).
std::wstring CreateWorkingFolderIn(const std::wstring& install_folder);

// Deletes the folder with everything in it. 0 when it is gone.
int DeleteWorkingFolder(const std::wstring& folder);

}  // namespace corvale

#endif
