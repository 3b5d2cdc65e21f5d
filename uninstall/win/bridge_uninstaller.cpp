#include "uninstall/win/bridge_uninstaller.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include "core/win/scoped_handles.h"
#include "core/win/start_program.h"

namespace corvale {

namespace {

// ShellExecuteExW may hand the start to shell extensions, which expect COM
// on the calling thread.
class ComApartment {
 public:
  ComApartment() : initialized_(SUCCEEDED(CoInitializeEx(NULL, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
  ~ComApartment() {
    if (initialized_) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool initialized_;
};

}  // namespace

std::wstring BridgeUninstallerPath(const std::wstring& install_directory) {
  return install_directory + L"\\bridge\\Pontara\\corvale\\UnInstallPontara.exe";
}

int RunBridgeUninstaller(const std::wstring& path, unsigned long wait_ms) {
  ComApartment com;
  ShellStart start;
  start.flags = SEE_MASK_NOCLOSEPROCESS;
  start.file = path.c_str();
  start.show = SW_HIDE;
  // A start that failed, or went through a program already running, leaves
  // no process to wait for.
  ScopedHandleObject process;
  StartThroughShell(start, &process);
  if (!process.Valid()) return 1;
  return WaitForSingleObject(process.Get(), wait_ms) == WAIT_OBJECT_0 ? 0 : 2;
}

}  // namespace corvale
