#include "core/os_names.h"

#include "core/text_util.h"

namespace corvale {

const char kUnknownOsName[] = "unknown";

namespace {

struct OsName {
  const char* version;
  const char* name;
};

// The first name of each version is the one a version maps to.
const OsName kOsNames[] = {
    {"10.0", "10"}, {"6.3", "8.1"},   {"6.2", "8"},    {"6.2", "2012"}, {"6.1", "7"},
    {"6.1", "2008"}, {"6.0", "vista"}, {"5.2", "2003"}, {"5.1", "xp"},
};

}  // namespace

std::string OsVersionToName(const std::string& version) {
  for (const OsName& entry : kOsNames) {
    if (version == entry.version) return entry.name;
  }
  return kUnknownOsName;
}

std::string OsNameToVersion(const std::string& name) {
  const std::string lower = ToLowerText(name);
  for (const OsName& entry : kOsNames) {
    if (lower == entry.name) return entry.version;
  }
  return kUnknownOsName;
}

}  // namespace corvale
