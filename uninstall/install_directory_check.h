// Which install directories the uninstaller may remove. The directory comes
// from a registry value that anything with write access there can change;
// removing it recursively must never reach a drive root, a share root or a
// folder named relative to wherever the uninstaller happens to run.
#ifndef CORVALE_UNINSTALL_INSTALL_DIRECTORY_CHECK_H
#define CORVALE_UNINSTALL_INSTALL_DIRECTORY_CHECK_H

#include <string>

namespace corvale {

// The directory without trailing separators when it is an absolute path
// with at least one folder below a drive ("X:\...") or share
// ("\\server\share\...") root and no "." or ".." steps; empty otherwise.
std::wstring RemovableInstallDirectory(const std::wstring& value);

}  // namespace corvale

#endif
