/*
 * Reads the install directory from the HKLM install key's default value, and Corvale.dll's product
 * version from that directory.
 */
#include "core/win/install_location.h"

#include <windows.h>

#include "core/win/registry.h"
#include "core/win/version_resource.h"

namespace corvale {

const char kInstallKey[] = CORVALE_INSTALL_KEY;

std::string InstallDirectory() { return RegReadString(HKEY_LOCAL_MACHINE, kInstallKey, "", 0); }

std::string LibraryVersion() {
  std::string directory = InstallDirectory();
  // An unknown directory yields an empty version without reading any file.
  if (directory.empty()) return std::string();
  return ReadVersionResource(directory + "\\" + "Corvale" + ".dll", kProductVersionItem);
}

}  // namespace corvale
