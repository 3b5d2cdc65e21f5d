// Where the product is installed, and the version of the installed library.
#ifndef CORVALE_CORE_WIN_INSTALL_LOCATION_H
#define CORVALE_CORE_WIN_INSTALL_LOCATION_H

#include <string>

namespace corvale {

// The install key under HKLM, whose default value is the install directory;
// spelled here only. The wide form is for the readers that use the W calls.
#define CORVALE_INSTALL_KEY "Software\\Tovarel\\Corvale\\corvale\\Install"
extern const char kInstallKey[];
const wchar_t kInstallKeyWide[] = L"" CORVALE_INSTALL_KEY;

// The default value of the install key; empty when the key or value is missing.
std::string InstallDirectory();

// "ProductVersion" of Corvale.dll in the install directory; empty when the
// directory is unknown or the file unreadable.
std::string LibraryVersion();

}  // namespace corvale

#endif
