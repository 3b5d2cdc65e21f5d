// The sample site's setup program: copies the tool into Program Files and
// records where it lives, as a real product's installer would.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  wchar_t self[MAX_PATH] = {0};
  GetModuleFileNameW(NULL, self, MAX_PATH - 1);
  wchar_t folder[MAX_PATH] = {0};
  if (GetEnvironmentVariableW(L"ProgramFiles", folder, MAX_PATH - 64) == 0) return 1;
  lstrcatW(folder, L"\\Example");
  CreateDirectoryW(folder, NULL);
  lstrcatW(folder, L"\\SampleTool");
  CreateDirectoryW(folder, NULL);
  wchar_t target[MAX_PATH] = {0};
  lstrcpyW(target, folder);
  lstrcatW(target, L"\\sample_tool.exe");
  if (!CopyFileW(self, target, FALSE)) return 2;

  HKEY key = NULL;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Example\\SampleTool", 0, NULL, 0, KEY_WRITE, NULL, &key,
                      NULL) != ERROR_SUCCESS) {
    return 3;
  }
  LONG rc = RegSetValueExW(key, L"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(target),
                           static_cast<DWORD>((lstrlenW(target) + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? 0 : 4;
}
