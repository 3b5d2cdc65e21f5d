#include "core/win/service_control.h"

#include <windows.h>

#include <vector>

#include "core/win/scoped_handles.h"
#include "core/win/wide_text.h"

namespace corvale {

namespace {

const int kStartPolls = 30;

bool OpenService(const std::string& service, DWORD manager_access, DWORD service_access,
                 ScopedServiceHandle* manager, ScopedServiceHandle* handle) {
  manager->Reset(OpenSCManagerW(NULL, NULL, manager_access));
  if (!*manager) return false;
  handle->Reset(OpenServiceW(manager->Get(), ToWide(service).c_str(), service_access));
  return handle->Valid();
}

bool QueryRunning(SC_HANDLE service) {
  DWORD needed = 0;
  QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, NULL, 0, &needed);
  if (needed < sizeof(SERVICE_STATUS_PROCESS)) needed = sizeof(SERVICE_STATUS_PROCESS);
  std::vector<BYTE> buffer(needed, 0);
  if (!QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, &buffer[0], needed, &needed)) return false;
  const SERVICE_STATUS_PROCESS* status = reinterpret_cast<const SERVICE_STATUS_PROCESS*>(&buffer[0]);
  return status->dwCurrentState == SERVICE_RUNNING;
}

}  // namespace

std::string ServiceProgramPath(const std::string& service) {
  ScopedServiceHandle manager;
  ScopedServiceHandle handle;
  if (!OpenService(service, SC_MANAGER_CONNECT, SERVICE_QUERY_CONFIG, &manager, &handle)) return std::string();
  DWORD needed = 0;
  QueryServiceConfigW(handle.Get(), NULL, 0, &needed);
  if (needed < sizeof(QUERY_SERVICE_CONFIGW)) return std::string();
  std::vector<BYTE> buffer(needed, 0);
  if (!QueryServiceConfigW(handle.Get(), reinterpret_cast<QUERY_SERVICE_CONFIGW*>(&buffer[0]), needed,
                           &needed)) {
    return std::string();
  }
  const QUERY_SERVICE_CONFIGW* config = reinterpret_cast<const QUERY_SERVICE_CONFIGW*>(&buffer[0]);
  if (config->lpBinaryPathName == NULL) return std::string();
  std::string path = ToNarrow(std::wstring(config->lpBinaryPathName));
  std::string::size_type exe = path.rfind(".exe");
  if (exe != std::string::npos) path.erase(exe + 4);
  std::string unquoted;
  for (char c : path) {
    if (c != '"') unquoted += c;
  }
  return unquoted;
}

bool IsServiceRunning(const std::string& service) {
  ScopedServiceHandle manager;
  ScopedServiceHandle handle;
  if (!OpenService(service, SC_MANAGER_CONNECT, SERVICE_QUERY_STATUS, &manager, &handle)) return false;
  return QueryRunning(handle.Get());
}

int StartServiceAndWait(const std::string& service, bool start) {
  if (!start) return kServiceStarted;
  ScopedServiceHandle manager(OpenSCManagerW(NULL, NULL, SC_MANAGER_ALL_ACCESS));
  if (!manager) return kServiceManagerUnavailable;
  ScopedServiceHandle handle(OpenServiceW(manager.Get(), ToWide(service).c_str(), SERVICE_ALL_ACCESS));
  if (!handle) return kServiceNotOpened;
  // A service that already runs is what was asked for, not a failure.
  if (!StartServiceW(handle.Get(), 0, NULL) && GetLastError() != ERROR_SERVICE_ALREADY_RUNNING) {
    return kServiceNotRunning;
  }
  for (int poll = 0; poll < kStartPolls; ++poll) {
    if (QueryRunning(handle.Get())) return kServiceStarted;
    Sleep(1000);
  }
  return kServiceNotRunning;
}

}  // namespace corvale
