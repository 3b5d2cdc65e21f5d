// Version comparison used everywhere a version decides something: module
// status, the library's self-check, the elevation verb, applicability.
#ifndef CORVALE_CORE_VERSION_COMPARE_H
#define CORVALE_CORE_VERSION_COMPARE_H

#include <string>

namespace corvale {

// Results; the same numbers are stored unchanged as module statuses.
enum VersionCompareResult {
  kVersionEqual = 0,
  kVersionInstalledEmpty = 1,
  kVersionInstalledOlder = 2,
  kVersionInstalledNewer = 3,
  kVersionInstalledChecking = 8,
  kVersionSelfCheck = 10,
};

extern const char kSelfCheckMarker[];   // "Self_Check"
extern const char kCheckingMarker[];    // "checking..."

// Compares the installed version text against the required one. Pieces are
// separated by '.', ',' or '-' and compared as integers; missing pieces are 0.
int CompareVersion(const std::string& installed, const std::string& required);

}  // namespace corvale

#endif
