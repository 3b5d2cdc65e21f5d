// The host framework's interface table that the plug-in's Initialize fills:
// eight 32-bit words on the 32-bit platform.
#ifndef CORVALE_BRIDGE_WIN_PLUGIN_INTERFACE_H
#define CORVALE_BRIDGE_WIN_PLUGIN_INTERFACE_H

#include <windows.h>

extern "C" {

typedef int(WINAPI* PluginOnLoadFn)(void* host_context);
typedef int(WINAPI* PluginOnUnloadFn)();
// The host obtains blocks through this entry and returns them through the free entry.
typedef void*(WINAPI* PluginAllocateFn)(unsigned int bytes);
typedef void(WINAPI* PluginFreeFn)(void* block);
typedef char*(WINAPI* PluginHandleCallFn)(void* handle1, void* handle2, const char* request);
typedef char*(WINAPI* PluginHandleTabEventFn)(void* handle1, void* handle2, const char* request,
                                              void* browser, int key_flag);

// Two DWORD header words followed by six function pointers make the 32 bytes of the table on the
// 32-bit platform.
struct PluginInterface {
  DWORD version;  // 2
  DWORD size;     // 32
  PluginOnLoadFn on_load;
  PluginOnUnloadFn on_unload;
  PluginAllocateFn allocate;
  PluginFreeFn free;
  PluginHandleCallFn handle_call;
  PluginHandleTabEventFn handle_tab_event;
};

// The export the host calls with its table to fill.
typedef int(WINAPI* PluginInitializeFn)(PluginInterface* table);

}  // extern "C"

const DWORD kPluginInterfaceVersion = 2;

#endif
