// A minimal in-process server for the installer's tests: registering it
// writes its class's InprocServer32 key with its own path, unregistering
// removes the class again. It serves no objects.
#include <windows.h>

namespace {

HMODULE g_module = NULL;
const wchar_t kClassKey[] = L"CLSID\\{5C0A1E00-0000-4C0A-8000-00000000C0DE}";

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = instance;
  return TRUE;
}

extern "C" HRESULT WINAPI DllRegisterServer() {
#ifdef CORVALE_PROBE_REFUSES
  // The refusing build stands for a control whose registration fails.
  return E_ACCESSDENIED;
#endif
  wchar_t path[MAX_PATH + 1] = {0};
  if (GetModuleFileNameW(g_module, path, MAX_PATH) == 0) return E_FAIL;
  HKEY key = NULL;
  int length = lstrlenW(kClassKey);
  wchar_t server_key[128];
  lstrcpyW(server_key, kClassKey);
  lstrcpyW(server_key + length, L"\\InprocServer32");
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, server_key, 0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL) != ERROR_SUCCESS) {
    return E_ACCESSDENIED;
  }
  LONG stored = RegSetValueExW(key, NULL, 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                               static_cast<DWORD>((lstrlenW(path) + 1) * sizeof(wchar_t)));
  RegSetValueExW(key, L"ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"Apartment"), 20);
  RegCloseKey(key);
  return stored == ERROR_SUCCESS ? S_OK : E_FAIL;
}

extern "C" HRESULT WINAPI DllUnregisterServer() {
  HKEY classes = NULL;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID", 0, KEY_ALL_ACCESS, &classes) != ERROR_SUCCESS) return S_OK;
  RegDeleteKeyW(classes, L"{5C0A1E00-0000-4C0A-8000-00000000C0DE}\\InprocServer32");
  RegDeleteKeyW(classes, L"{5C0A1E00-0000-4C0A-8000-00000000C0DE}");
  RegCloseKey(classes);
  return S_OK;
}
