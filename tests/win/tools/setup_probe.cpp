// Stands in for a module's setup program: records how it was started under
// HKCU\Software\CorvaleTest\SetupProbe so a test can tell whether, and with
// which parameters, the installer ran it.
#include <windows.h>

#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  HKEY key = NULL;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\CorvaleTest\\SetupProbe", 0, NULL, 0, KEY_SET_VALUE, NULL, &key,
                      NULL) != ERROR_SUCCESS) {
    return 2;
  }
  std::wstring command_line = GetCommandLineW();
  wchar_t program[MAX_PATH + 1] = {0};
  GetModuleFileNameW(NULL, program, MAX_PATH);
  RegSetValueExW(key, L"CommandLine", 0, REG_SZ, reinterpret_cast<const BYTE*>(command_line.c_str()),
                 static_cast<DWORD>((command_line.size() + 1) * sizeof(wchar_t)));
  RegSetValueExW(key, L"Program", 0, REG_SZ, reinterpret_cast<const BYTE*>(program),
                 static_cast<DWORD>((lstrlenW(program) + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return 0;
}
