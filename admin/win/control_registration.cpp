/*
 * Registers an ActiveX control file with COM, first by loading it and calling its
 * DllRegisterServer, and when that fails by running the system's RegSvr32 silently and reading its
 * exit code. With copying, the file first goes into the Windows folder's Downloaded Program Files,
 * and that copy is the one registered. Unregistering only calls DllUnregisterServer.
 */
#include "admin/win/control_registration.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include "admin/win/setup_program.h"
#include "core/win/scoped_handles.h"
#include "core/win/start_program.h"

namespace corvale {

namespace {

typedef HRESULT(STDAPICALLTYPE* ServerFunction)();

const DWORD kRegSvr32WaitMs = 60000;

class ComScope {
 public:
  // CoUninitialize runs only when CoInitialize succeeded, so an initialization made elsewhere is
  // not undone.
  ComScope() : initialized_(SUCCEEDED(CoInitialize(NULL))) {}
  ~ComScope() {
    if (initialized_) CoUninitialize();
  }

 private:
  bool initialized_;
};

bool CallServerFunction(const std::wstring& path, const char* name) {
  // Declared before the library, so it is destroyed after it: the library is freed while COM is
  // still initialized.
  ComScope com;
  ScopedLibrary library(LoadLibraryW(path.c_str()));
  if (!library) return false;
  ServerFunction function = reinterpret_cast<ServerFunction>(GetProcAddress(library.Get(), name));
  if (function == NULL) return false;
  // A file that will not load, a missing export and a failing HRESULT all give false, which sends
  // RegisterControl on to RegSvr32.
  return SUCCEEDED(function());
}

// RegSvr32 tells by its exit code whether the registration worked; a start
// alone proves nothing, so it is waited for.
bool RegisterWithRegSvr32(const std::wstring& path) {
  const std::wstring program = SystemProgram(L"regsvr32.exe");
  if (program.empty()) return false;
  // The path is quoted so that spaces keep it one argument; /s keeps RegSvr32's message boxes from
  // showing.
  std::wstring parameters = L"/s \"" + path + L"\"";
  ShellStart start;
  start.verb = L"open";
  start.file = program.c_str();
  start.parameters = parameters.c_str();
  start.show = SW_HIDE;
  ScopedHandleObject process;
  if (!StartThroughShell(start, &process) || !process) return false;
  // A run longer than one minute, or a failed wait, counts as a failed registration.
  if (WaitForSingleObject(process.Get(), kRegSvr32WaitMs) != WAIT_OBJECT_0) return false;
  // Starts non-zero, so only an exit code actually read as 0 counts as success.
  DWORD exit_code = 1;
  return GetExitCodeProcess(process.Get(), &exit_code) && exit_code == 0;
}

bool CreateFolder(const std::wstring& folder) {
  // A folder that already exists counts as created.
  return CreateDirectoryW(folder.c_str(), NULL) || GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace

std::wstring DownloadedProgramFilesFolder() {
  wchar_t windows[MAX_PATH + 1];
  UINT length = GetWindowsDirectoryW(windows, MAX_PATH + 1);
  // 0 is failure, and a length above MAX_PATH is the buffer size the path would need; either way
  // the empty result makes RegisterControl report a failed copy.
  if (length == 0 || length > MAX_PATH) return std::wstring();
  return std::wstring(windows, length) + L"\\Downloaded Program Files";
}

int RegisterControl(const std::wstring& path, bool copy, std::wstring* registered_path) {
  std::wstring target = path;
  if (copy) {
    std::wstring folder = DownloadedProgramFilesFolder();
    std::wstring::size_type slash = path.find_last_of(L"\\/");
    if (folder.empty() || !CreateFolder(folder)) return kRegistrationCopyFailed;
    target = folder + L"\\" + (slash == std::wstring::npos ? path : path.substr(slash + 1));
    // An older copy is removed first; CopyFileW may overwrite in any case, and its failure alone
    // decides kRegistrationCopyFailed.
    DeleteFileW(target.c_str());
    if (!CopyFileW(path.c_str(), target.c_str(), FALSE)) return kRegistrationCopyFailed;
  }
  // Set before registering, so the caller learns which file was meant even when registration
  // fails.
  if (registered_path != nullptr) *registered_path = target;
  if (CallServerFunction(target, "DllRegisterServer")) return kRegistrationOk;
  return RegisterWithRegSvr32(target) ? kRegistrationOk : kRegistrationFailed;
}

bool UnregisterControl(const std::wstring& path) { return CallServerFunction(path, "DllUnregisterServer"); }

}  // namespace corvale
