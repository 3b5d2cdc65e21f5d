#include "core/os_names.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

TEST(OsNames, VersionToName) {
  const struct {
    const char* version;
    const char* name;
  } cases[] = {
      {"10.0", "10"},     {"6.3", "8.1"},     {"6.2", "8"},   {"6.1", "7"},
      {"6.0", "vista"},   {"5.2", "2003"},    {"5.1", "xp"},  {"5.0", "unknown"},
      {"10", "unknown"},  {"6.1.7601", "unknown"}, {" 6.1", "unknown"}, {"", "unknown"},
      {"11.0", "unknown"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.name, OsVersionToName(c.version)) << c.version;
}

TEST(OsNames, NameToVersion) {
  const struct {
    const char* name;
    const char* version;
  } cases[] = {
      {"10", "10.0"},   {"8.1", "6.3"},   {"8", "6.2"},     {"2012", "6.2"},   {"7", "6.1"},
      {"2008", "6.1"},  {"vista", "6.0"}, {"Vista", "6.0"}, {"VISTA", "6.0"},  {"2003", "5.2"},
      {"xp", "5.1"},    {"XP", "5.1"},    {"me", "unknown"}, {"6.1", "unknown"}, {" 7", "unknown"},
      {"", "unknown"},  {"unknown", "unknown"}, {"2008r2", "unknown"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.version, OsNameToVersion(c.name)) << c.name;
}

}  // namespace
}  // namespace corvale
