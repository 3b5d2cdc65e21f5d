/*
 * Checks CompareVersion for an installed version against a required one. Parts may be split by
 * dots or commas, missing parts count as zero, and each part compares as a number (10 beats 9). An
 * empty installed value, "checking..." and a required "Self_Check" each give their own result.
 */
#include "core/version_compare.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

struct VersionCase {
  const char* installed;
  const char* required;
  int expected;
};

TEST(CompareVersion, TableOfCases) {
  const VersionCase cases[] = {
      {"1.2.3.4", "1.2.3.4", kVersionEqual},
      {"1.2.3", "1.2.3.0", kVersionEqual},
      {"1,0,2,3", "1.0.2.3", kVersionEqual},
      {"1.0", "1.0.0.0", kVersionEqual},
      {"1.2.10", "1.2.9", kVersionInstalledNewer},
      {"2.9", "2.10", kVersionInstalledOlder},
      {"1,2,3,4", "1.2.3.5", kVersionInstalledOlder},
      {"1.0a", "1.0", kVersionEqual},
      {"1-2-3", "1.2.4", kVersionInstalledOlder},
      {"", "1.0", kVersionInstalledEmpty},
      {"", "Self_Check", kVersionSelfCheck},
      {"checking...", "1.0", kVersionInstalledChecking},
      {"checking...", "Self_Check", kVersionSelfCheck},
      {"1.0", "", kVersionInstalledNewer},
      {"0", "", kVersionEqual},
      {" 7.1", "7.1", kVersionEqual},
      {"99999999999.0", "1.0", kVersionInstalledNewer},  // saturates instead of overflowing
  };
  // "Self_Check" wins over an empty or checking installed value. An empty required version behaves
  // as 0, so "1.0" is newer and "0" is equal. A leading blank or trailing letters do not change a
  // part's number.
  for (const VersionCase& c : cases) {
    EXPECT_EQ(c.expected, CompareVersion(c.installed, c.required))
        << "installed '" << c.installed << "' required '" << c.required << "'";
  }
}

}  // namespace
}  // namespace corvale
