// Where the product is installed, and the version of the installed library.
#ifndef CORVALE_CORE_WIN_INSTALL_LOCATION_H
#define CORVALE_CORE_WIN_INSTALL_LOCATION_H

#include <string>

namespace corvale {

extern const char kInstallKey[];  // "Software\\Tovarel\\Corvale\\corvale\\Install" under HKLM

// The default value of the install key; empty when the key or value is missing.
std::string InstallDirectory();

// "ProductVersion" of Corvale.dll in the install directory; empty when the
// directory is unknown or the file unreadable.
std::string LibraryVersion();

}  // namespace corvale

#endif
