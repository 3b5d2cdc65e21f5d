#include "uninstall/win/install_directory.h"

#include <windows.h>

#include "core/win/install_location.h"
#include "core/win/scoped_handles.h"

namespace corvale {

namespace {

const DWORD kValueBytes = 520;

}  // namespace

std::wstring ReadInstallDirectory() {
  ScopedRegKey key;
  // No view bits: the installer and the install manager are 32-bit programs
  // like this one, so the value lives in the view this process sees.
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kInstallKeyWide, 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) {
    return std::wstring();
  }
  // One unit more than the value may fill, so that a value stored without
  // its terminating NUL still ends.
  wchar_t data[kValueBytes / sizeof(wchar_t) + 1] = {0};
  DWORD size = kValueBytes;
  DWORD type = REG_NONE;
  if (RegQueryValueExW(key.Get(), L"", NULL, &type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS) {
    return std::wstring();
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) return std::wstring();
  return std::wstring(data);
}

}  // namespace corvale
