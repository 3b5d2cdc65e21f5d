// Removal of a directory with everything below it.
#ifndef CORVALE_UNINSTALL_WIN_DIRECTORY_TREE_REMOVAL_H
#define CORVALE_UNINSTALL_WIN_DIRECTORY_TREE_REMOVAL_H

#include <string>

namespace corvale {

// Deletes every file below `directory`, then every directory, children
// before parents and `directory` itself last. Whatever cannot be deleted
// (an open file, and so the directories holding it) stays; the rest goes.
// Returns the number of entries left behind.
int RemoveDirectoryTree(const std::wstring& directory);

}  // namespace corvale

#endif
