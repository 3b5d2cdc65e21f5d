// PontaraClient.dll: the bridge framework's plug-in. Initialize fills the
// host's interface table; the entries forward to the platform-free Bridge
// with the module library loaded from the install directory.
#include <windows.h>
#include <objbase.h>

#include <string>

#include "bridge/call_dispatch.h"
#include "bridge/reply_format.h"
#include "bridge/win/plugin_interface.h"
#include "core/win/install_location.h"
#include "core/win/scoped_handles.h"

namespace {

using corvale::bridge::Bridge;

// {D30C1661-CDAF-11D0-8A3E-00C04FC9E26E}
const IID kIidWebBrowser2 = {0xD30C1661, 0xCDAF, 0x11D0, {0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E}};

class LoadedLibrary : public corvale::bridge::LibraryAccess {
 public:
  LoadedLibrary() : module_(NULL) {}
  HMODULE Module() const { return module_; }
  // A second OnLoad loads before it frees, so the same library stays mapped
  // (and keeps its properties) while a handle is not leaked.
  void Load(const std::string& path) {
    HMODULE previous = module_;
    module_ = path.empty() ? NULL : LoadLibraryA(path.c_str());
    if (previous != NULL) FreeLibrary(previous);
  }
  void Unload() {
    if (module_ != NULL) FreeLibrary(module_);
    module_ = NULL;
  }
  void* FindExport(const char* name) override {
    return module_ != NULL ? reinterpret_cast<void*>(GetProcAddress(module_, name)) : NULL;
  }

 private:
  HMODULE module_;
};

class ComBrowsers : public corvale::bridge::BrowserAccess {
 public:
  void* QueryWebBrowser(void* object) override {
    void* reference = NULL;
    if (FAILED(static_cast<IUnknown*>(object)->QueryInterface(kIidWebBrowser2, &reference))) return NULL;
    return reference;
  }
  void Release(void* reference) override { static_cast<IUnknown*>(reference)->Release(); }
};

ComBrowsers g_browsers;
LoadedLibrary g_library;
Bridge g_bridge(&g_browsers);

// The install directory is the default value of the install key; the
// library is Corvale.dll in it. Empty when the key or value is missing.
std::string ReadInstallDirectory() {
  corvale::ScopedRegKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, corvale::kInstallKeyWide, 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) return std::string();
  char directory[260 + 1] = {0};
  DWORD size = 260;
  LONG rc = RegQueryValueExA(key.Get(), NULL, NULL, NULL, reinterpret_cast<BYTE*>(directory), &size);
  if (rc != ERROR_SUCCESS) return std::string();
  return directory;
}

int WINAPI OnLoad(void* host_context) {
  try {
    std::string directory = ReadInstallDirectory();
    g_library.Load(directory.empty() ? std::string() : directory + "\\" + "Corvale" + ".dll");
    g_bridge.OnLoad(host_context, g_library.Module() != NULL ? &g_library : NULL);
  } catch (...) {
  }
  return 0;
}

int WINAPI OnUnload() {
  g_bridge.OnUnload();
  g_library.Unload();
  return 0;
}

void* WINAPI Allocate(unsigned int bytes) { return corvale::bridge::PluginAllocate(bytes); }

void WINAPI Free(void* block) { corvale::bridge::PluginFree(block); }

char* WINAPI HandleCall(void* handle1, void* handle2, const char* request) {
  return g_bridge.HandleCall(handle1, handle2, request);
}

char* WINAPI HandleTabEvent(void* handle1, void* handle2, const char* request, void* browser, int key_flag) {
  return g_bridge.HandleTabEvent(handle1, handle2, request, browser, key_flag);
}

}  // namespace

extern "C" int WINAPI Initialize(PluginInterface* table) {
  if (table == NULL) return -1;
  table->version = kPluginInterfaceVersion;
  table->size = sizeof(PluginInterface);
  table->on_load = OnLoad;
  table->on_unload = OnUnload;
  table->allocate = Allocate;
  table->free = Free;
  table->handle_call = HandleCall;
  table->handle_tab_event = HandleTabEvent;
  return 0;
}
