#include "uninstall/win/product_removal.h"

#include <windows.h>
#include <shlwapi.h>

#include <string>

#include "core/win/registry.h"
#include "uninstall/install_directory_check.h"
#include "uninstall/win/bridge_uninstaller.h"
#include "uninstall/win/directory_tree_removal.h"
#include "uninstall/win/install_directory.h"

namespace corvale {

namespace {

const unsigned long kBridgeUninstallerWaitMs = 5000;

// Program-list entry first, so that an interrupted removal does not leave
// an entry pointing at a half-removed product.
const char* const kProductKeys[] = {
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Hestra Corvale",
    "Software\\Tovarel\\Corvale\\corvale",
    "Software\\Tovarel\\Pontara\\corvale",
};

// Our current directory may lie inside the install directory (a shortcut
// that starts us there); Windows refuses to remove a directory that a
// process uses as its current one, and the bridge uninstaller inherits it.
void LeaveInstallDirectory() {
  wchar_t system_directory[MAX_PATH + 1] = {0};
  UINT units = GetSystemDirectoryW(system_directory, MAX_PATH);
  if (units > 0 && units <= MAX_PATH) SetCurrentDirectoryW(system_directory);
}

}  // namespace

int RemoveProduct() {
  std::wstring directory = RemovableInstallDirectory(ReadInstallDirectory());
  if (directory.empty()) return kNoInstallDirectory;
  std::wstring bridge_uninstaller = BridgeUninstallerPath(directory);
  if (!PathFileExistsW(bridge_uninstaller.c_str())) return kNoBridgeUninstaller;

  LeaveInstallDirectory();
  // However the bridge uninstaller ends (or hangs), our own removal goes on.
  RunBridgeUninstaller(bridge_uninstaller, kBridgeUninstallerWaitMs);
  RemoveDirectoryTree(directory);
  // The process's own registry view (0): the product's keys were written by
  // 32-bit programs, and a 32-bit process sees exactly that view.
  for (const char* key : kProductKeys) RegDeleteTree(HKEY_LOCAL_MACHINE, key, 0);
  return kProductRemoved;
}

}  // namespace corvale
