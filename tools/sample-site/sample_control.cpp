// The sample site's ActiveX control: a control that does nothing but
// register itself, so the sample road has a real package to install.
#include <windows.h>

namespace {

HMODULE g_module = NULL;
const wchar_t kClassKey[] = L"CLSID\\{8E1B3C2D-5A4F-4B6E-9C7D-0F1E2D3C4B5A}";

// Creates or opens the key under HKEY_CLASSES_ROOT and sets its default value. The size passed is
// in bytes and counts the terminating null. Returns the first registry error, or ERROR_SUCCESS.
LONG SetDefault(const wchar_t* key, const wchar_t* text) {
  HKEY handle = NULL;
  LONG rc = RegCreateKeyExW(HKEY_CLASSES_ROOT, key, 0, NULL, 0, KEY_WRITE, NULL, &handle, NULL);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegSetValueExW(handle, NULL, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                      static_cast<DWORD>((lstrlenW(text) + 1) * sizeof(wchar_t)));
  RegCloseKey(handle);
  return rc;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  // The handle is kept so that DllRegisterServer can write this DLL's own path.
  if (reason == DLL_PROCESS_ATTACH) g_module = instance;
  return TRUE;
}

// The class name is written first, then InprocServer32 is appended to the same buffer for the DLL
// path. If the first write fails, the second is not tried.
extern "C" HRESULT WINAPI DllRegisterServer() {
  wchar_t path[MAX_PATH] = {0};
  GetModuleFileNameW(g_module, path, MAX_PATH - 1);
  wchar_t key[128];
  lstrcpyW(key, kClassKey);
  if (SetDefault(key, L"Corvale Sample Control") != ERROR_SUCCESS) return E_FAIL;
  lstrcatW(key, L"\\InprocServer32");
  return SetDefault(key, path) == ERROR_SUCCESS ? S_OK : E_FAIL;
}

extern "C" HRESULT WINAPI DllUnregisterServer() {
  // The subkey is deleted first because RegDeleteKeyW does not delete a key that still has
  // subkeys; failures are ignored and S_OK is returned.
  RegDeleteKeyW(HKEY_CLASSES_ROOT, L"CLSID\\{8E1B3C2D-5A4F-4B6E-9C7D-0F1E2D3C4B5A}\\InprocServer32");
  RegDeleteKeyW(HKEY_CLASSES_ROOT, kClassKey);
  return S_OK;
}
