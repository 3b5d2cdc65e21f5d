// The registry key through which the install manager hands its result back
// to the library that started it: one key per request number, below
// HKEY_CURRENT_USER, the number appended to the last element.
#ifndef CORVALE_CORE_EXIT_RESULT_KEY_H
#define CORVALE_CORE_EXIT_RESULT_KEY_H

#include <string>

namespace corvale {

// "Software\\Tovarel\\Corvale\\corvale\\Corvale12345" for 12345. Negative
// numbers keep their sign ("...Corvale-1"): a manager that could not read
// its number still answers somewhere.
std::string ExitResultKey(int request_number);

// The manager's result as the library reads it from the key's default value.
enum ManagerResult {
  kManagerNoResultYet = 10000,
  kManagerAlreadyRunning = 100,
};

}  // namespace corvale

#endif
