// Where the product is installed, as the installer recorded it.
#ifndef CORVALE_UNINSTALL_WIN_INSTALL_DIRECTORY_H
#define CORVALE_UNINSTALL_WIN_INSTALL_DIRECTORY_H

#include <string>

namespace corvale {

// The default value of HKLM\SoftWare\Tovarel\Corvale\corvale\Install in this
// process's registry view; empty when the key or a string value is missing
// or the value is longer than 260 UTF-16 units.
std::wstring ReadInstallDirectory();

}  // namespace corvale

#endif
