/*
 * Queries and starts Windows services through the service control manager. The query helpers use
 * the connection of this thread's innermost ServiceLookupSession if there is one; otherwise they
 * open a short-lived connection of their own. Scoped owners close every handle they open.
 * ServiceProgramPath reads the configuration and trims the binary path, and IsServiceRunning reads
 * the process status. StartServiceAndWait opens the service with full access, starts it and polls
 * its status.
 */
#include "core/win/service_control.h"

#include <windows.h>

#include <vector>

#include "core/win/scoped_handles.h"
#include "core/win/wide_text.h"

namespace corvale {

namespace {

const int kStartPolls = 30;

// The connection of this thread's innermost ServiceLookupSession.
__thread SC_HANDLE session_manager = NULL;

// Opens the service for a query, on the session's connection when there is
// one (`manager` then stays empty), else on a connection of its own.
bool OpenQueriedService(const std::string& service, DWORD service_access, ScopedServiceHandle* manager,
                        ScopedServiceHandle* handle) {
  SC_HANDLE connection = session_manager;
  if (connection == NULL) {
    manager->Reset(OpenSCManagerW(NULL, NULL, SC_MANAGER_CONNECT));
    if (!*manager) return false;
    connection = manager->Get();
  }
  handle->Reset(OpenServiceW(connection, ToWide(service).c_str(), service_access));
  return handle->Valid();
}

bool QueryRunning(SC_HANDLE service) {
  DWORD needed = 0;
  // This first call only learns the needed size, and its failure is expected. The buffer is at
  // least the size of the fixed struct.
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
  if (!OpenQueriedService(service, SERVICE_QUERY_CONFIG, &manager, &handle)) return std::string();
  DWORD needed = 0;
  QueryServiceConfigW(handle.Get(), NULL, 0, &needed);
  // A size smaller than the fixed struct leaves nothing to read, so the result is empty.
  if (needed < sizeof(QUERY_SERVICE_CONFIGW)) return std::string();
  std::vector<BYTE> buffer(needed, 0);
  if (!QueryServiceConfigW(handle.Get(), reinterpret_cast<QUERY_SERVICE_CONFIGW*>(&buffer[0]), needed,
                           &needed)) {
    return std::string();
  }
  const QUERY_SERVICE_CONFIGW* config = reinterpret_cast<const QUERY_SERVICE_CONFIGW*>(&buffer[0]);
  if (config->lpBinaryPathName == NULL) return std::string();
  std::string path = ToNarrow(std::wstring(config->lpBinaryPathName));
  // Example: "\"C:\\Svc\\a.exe\" -k x" becomes "\"C:\\Svc\\a.exe" after the cut and
  // "C:\\Svc\\a.exe" once the quotes are dropped.
  std::string::size_type exe = path.rfind(".exe");
  if (exe != std::string::npos) path.erase(exe + 4);
  std::string unquoted;
  for (char c : path) {
    if (c != '"') unquoted += c;
  }
  return unquoted;
}

ServiceLookupSession::ServiceLookupSession()
    : manager_(OpenSCManagerW(NULL, NULL, SC_MANAGER_CONNECT)), previous_(session_manager) {
  if (manager_ != NULL) session_manager = static_cast<SC_HANDLE>(manager_);
}

ServiceLookupSession::~ServiceLookupSession() {
  if (manager_ == NULL) return;
  // Puts back the outer session's connection before closing this one, so sessions must end in the
  // reverse order of their creation.
  session_manager = static_cast<SC_HANDLE>(previous_);
  CloseServiceHandle(static_cast<SC_HANDLE>(manager_));
}

bool IsServiceRunning(const std::string& service) {
  ScopedServiceHandle manager;
  ScopedServiceHandle handle;
  if (!OpenQueriedService(service, SERVICE_QUERY_STATUS, &manager, &handle)) return false;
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
  // Up to 30 checks one second apart, so the wait lasts about 30 s at most before not running is
  // returned.
  for (int poll = 0; poll < kStartPolls; ++poll) {
    if (QueryRunning(handle.Get())) return kServiceStarted;
    Sleep(1000);
  }
  return kServiceNotRunning;
}

}  // namespace corvale
