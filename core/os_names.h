// Short Windows names used in the os conditions of the setup info ("7",
// "xp", "2012", ...) and the version numbers they stand for.
#ifndef CORVALE_CORE_OS_NAMES_H
#define CORVALE_CORE_OS_NAMES_H

#include <string>

namespace corvale {

extern const char kUnknownOsName[];  // "unknown"

// "10.0" -> "10", "6.3" -> "8.1", "6.2" -> "8", "6.1" -> "7", "6.0" -> "vista",
// "5.2" -> "2003", "5.1" -> "xp"; compared exactly, anything else "unknown".
std::string OsVersionToName(const std::string& version);

// The inverse, case-insensitive ("Vista" -> "6.0"); the server names share
// the version of their workstation ("2012" -> "6.2", "2008" -> "6.1").
// Any other name, a version number included, gives "unknown".
std::string OsNameToVersion(const std::string& name);

}  // namespace corvale

#endif
