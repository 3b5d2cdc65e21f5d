/*
 * Sets the default value of the product's install key under HKEY_LOCAL_MACHINE for one test, then
 * restores it. The constructor records the earlier value, and whether it existed, before changing
 * anything. The destructor writes the saved string back, or deletes the whole key tree when no
 * value existed.
 */
#include "tests/win/support/install_directory.h"

#include <windows.h>

#include "core/win/install_location.h"
#include "core/win/registry.h"

namespace corvale {
namespace test_support {

ScopedInstallDirectory::ScopedInstallDirectory(const std::string& directory)
    : previous_(RegReadString(HKEY_LOCAL_MACHINE, kInstallKey, "", 0)),
      had_previous_(RegValueExists(HKEY_LOCAL_MACHINE, kInstallKey, "", 0)) {
  // An empty directory deletes the whole key tree, not just the value.
  if (directory.empty()) {
    RegDeleteTree(HKEY_LOCAL_MACHINE, kInstallKey, 0);
  } else {
    RegWriteString(HKEY_LOCAL_MACHINE, kInstallKey, "", directory, 0);
  }
}

ScopedInstallDirectory::~ScopedInstallDirectory() {
  if (had_previous_) {
    RegWriteString(HKEY_LOCAL_MACHINE, kInstallKey, "", previous_, 0);
  } else {
    RegDeleteTree(HKEY_LOCAL_MACHINE, kInstallKey, 0);
  }
}

}  // namespace test_support
}  // namespace corvale
