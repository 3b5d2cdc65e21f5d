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

// A running program cannot delete its own file. When the uninstaller lives
// in the install directory (as the product installer puts it), its file and
// the folders holding it are removed at the next start of Windows instead of
// staying behind for good.
void RemoveSelfAtReboot(const std::wstring& directory) {
  wchar_t self[MAX_PATH + 1] = {0};
  DWORD units = GetModuleFileNameW(NULL, self, MAX_PATH);
  if (units == 0 || units >= MAX_PATH) return;
  std::wstring path(self, units);
  std::wstring prefix = directory + L"\\";
  if (path.size() <= prefix.size() || CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, path.c_str(),
                                                     static_cast<int>(prefix.size()), prefix.c_str(),
                                                     static_cast<int>(prefix.size())) != CSTR_EQUAL) {
    return;
  }
  if (!MoveFileExW(path.c_str(), NULL, MOVEFILE_DELAY_UNTIL_REBOOT)) return;
  // Then its folders, innermost first, up to the install directory itself.
  for (std::wstring::size_type slash = path.rfind(L'\\'); slash != std::wstring::npos && slash >= directory.size();
       slash = path.rfind(L'\\', slash - 1)) {
    std::wstring folder = path.substr(0, slash);
    MoveFileExW(folder.c_str(), NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
    if (slash == directory.size()) break;
  }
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
  if (RemoveDirectoryTree(directory) > 0) RemoveSelfAtReboot(directory);
  // The process's own registry view (0): the product's keys were written by
  // 32-bit programs, and a 32-bit process sees exactly that view.
  for (const char* key : kProductKeys) RegDeleteTree(HKEY_LOCAL_MACHINE, key, 0);
  return kProductRemoved;
}

}  // namespace corvale
