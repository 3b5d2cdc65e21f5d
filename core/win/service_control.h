// The Windows services that APPLICATION modules are: their configured
// program, whether they run, and starting one after installation.
#ifndef CORVALE_CORE_WIN_SERVICE_CONTROL_H
#define CORVALE_CORE_WIN_SERVICE_CONTROL_H

#include <string>

namespace corvale {

// The configured program path of the service, cut after its last ".exe"
// and without double quotes (so arguments and quoting are gone); empty when
// the service manager or the service cannot be opened or queried.
std::string ServiceProgramPath(const std::string& service);

// True when the service's current state is "running".
bool IsServiceRunning(const std::string& service);

// Keeps one connection to the service manager for the lookups above that
// this thread makes while the session lives: a status list looks every
// service module up twice, and connecting costs more than the lookup.
// Without a session each lookup connects on its own. Sessions nest.
class ServiceLookupSession {
 public:
  ServiceLookupSession();
  ~ServiceLookupSession();
  ServiceLookupSession(const ServiceLookupSession&) = delete;
  ServiceLookupSession& operator=(const ServiceLookupSession&) = delete;

 private:
  void* manager_;   // SC_HANDLE, null when the manager could not be opened
  void* previous_;  // the session this one stands in for
};

enum StartServiceResult {
  kServiceStarted = 0,           // running (or nothing asked)
  kServiceManagerUnavailable = 1,
  kServiceNotOpened = 2,
  kServiceNotRunning = 3,        // the start failed or it was not running after 30 s
};

// Starts the service and waits, polling once a second up to 30 times, until
// it runs. `start` false asks for nothing and gives 0.
int StartServiceAndWait(const std::string& service, bool start);

}  // namespace corvale

#endif
