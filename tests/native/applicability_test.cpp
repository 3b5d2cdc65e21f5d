/*
 * Tests the applicability rules table by table: ListContainsNumber on semicolon lists of bit
 * counts, MatchVersionSpec on name[range] specifications, and IsModuleApplicable on a whole module
 * against an environment. The module tests start from a 64-bit Windows 10.0 environment running
 * 32-bit Chrome 120 and a module whose lists accept it. Each row then changes one thing through a
 * lambda, so every refusal is shown to come from a single check. The last table covers the [real]
 * marker together with the wow64 flag.
 */
#include "core/applicability.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvale {
namespace {

TEST(ListContainsNumber, TableOfCases) {
  const struct {
    int number;
    const char* list;
    // The rows show each piece read as its leading number: " 64" and "64bit" both give 64, an
    // empty piece gives 0, while "x64" and "[real]32" do not give their numbers.
    bool expected;
  } cases[] = {
      {32, "32;64", true},   {64, "32;64", true},    {16, "32;64", false},
      {64, "64", true},      {32, "64", false},      {0, "", false},
      {32, "", false},       {0, ";", true},         // an empty piece reads as 0
      {64, " 64", true},     {64, "64bit", true},    {64, "x64", false},
      {32, "[real]32", false},  // the marker must be removed by the caller
      {64, "32;;64;", true}, {-1, "-1", true},
  };
  // The streamed number and list identify the failing row, which EXPECT_EQ inside a loop would not
  // otherwise show.
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, ListContainsNumber(c.number, c.list)) << c.number << " in '" << c.list << "'";
  }
}

TEST(MatchVersionSpec, TableOfCases) {
  const struct {
    const char* name;
    const char* version;
    const char* list;
    // True makes names in the brackets such as 7, xp, vista or 2012 stand for Windows versions.
    // For example, 6.1 matches windows[7-] because 7 names 6.1 and a trailing '-' means "from",
    // while 6.0 does not.
    bool os_names;
    bool expected;
  } cases[] = {
      // "from", "up to", exactly, with the OS short names.
      {"windows", "10.0", "windows[7-]", true, true},
      {"windows", "6.1", "windows[7-]", true, true},
      {"windows", "6.0", "windows[7-]", true, false},
      {"windows", "5.1", "windows[-7]", true, true},
      {"windows", "10.0", "windows[-7]", true, false},
      {"windows", "6.1", "windows[7]", true, true},
      {"windows", "6.2", "windows[7]", true, false},
      {"windows", "6.2", "windows[2012]", true, true},
      {"windows", "6.0", "windows[Vista-]", true, true},
      {"windows", "5.1", "windows[vista-];windows[xp]", true, true},
      {"windows", "6.1", "windows[xp-];", true, true},
      {"windows", "6.1", "windows[me-]", true, true},   // "unknown" compares as 0
      {"windows", "6.1", "windows[-6.1]", true, false},  // numbers are not OS names
      {"windows", "6.1", "windows", true, false},        // no bracket: exactly "unknown"
      {"windows", "6.1", "Windows[7-]", true, false},    // the name is case-sensitive
      // Browser versions compared as numbers, piece by piece.
      {"chrome", "120.0.6099.71", "ie[8-];chrome[60-]", false, true},
      {"chrome", "59.0", "chrome[60-]", false, false},
      {"chrome", "60", "chrome[60]", false, true},
      {"ie", "7.0", "ie[8-];ie[-6]", false, false},
      {"ie", "5.5", "ie[8-];ie[-6]", false, true},
      {"ie", "9.0", "ie[8-10]", false, false},    // an inner '-' splits pieces: 9.0 vs 8.10
      {"ie", "8.10", "ie[8-10]", false, true},
      {"chrome", "50", "chrome[-60-]", false, true},  // leading '-' wins
      {"chrome", "1.0", "chrome[Self_Check]", false, true},
      {"chrome", "checking...", "chrome[1-]", false, false},
      {"chrome", "", "chrome[1-]", false, false},
      {"chrome", "1.0", "chrome[]", false, false},    // "1.0" is newer than nothing
      {"chrome", "0", "chrome[]", false, true},
      // Nothing to match.
      {"", "1.0", "[1-];chrome[1-]", false, false},
      {"firefox", "121.0", "", false, false},
      {"firefox", "121.0", "chrome[1-];ie[1-]", false, false},
      {"firefox", "121.0", ";;;", false, false},
  };
  // Streams name, version and list so that a failure names its row.
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, MatchVersionSpec(c.name, c.version, c.list, c.os_names))
        << c.name << " " << c.version << " in '" << c.list << "'";
  }
}

// Every field here is accepted by AnyWindowsModule's lists, so the "everything matches" row passes
// unchanged.
EnvironmentInfo Windows10Chrome() {
  EnvironmentInfo env;
  env.osName = "windows";
  env.osVersion = "10.0";
  env.osBits = 64;
  env.browserName = "chrome";
  env.browserVersion = "120.0.6099.71";
  env.browserBits = 32;
  return env;
}

// Returns its argument so that a caller can change one more field in the same expression, as the
// wow64 test does with osBit.
ModuleInfo* AnyWindowsModule(ModuleInfo* m) {
  m->osVersion = "windows[xp-]";
  m->osBit = "32;64";
  m->browserVersion = "ie[8-];edge[1-];chrome[60-];firefox[50-]";
  m->browserBit = "32;64";
  return m;
}

TEST(IsModuleApplicable, EachTestCanRefuse) {
  const struct {
    const char* what;
    // Gets freshly built copies for each row, because the loop builds env and module again, so an
    // edit never carries over to the next row.
    std::function<void(EnvironmentInfo*, ModuleInfo*)> change;
    bool expected;
  } cases[] = {
      {"everything matches", [](EnvironmentInfo*, ModuleInfo*) {}, true},
      {"os bits not listed", [](EnvironmentInfo*, ModuleInfo* m) { m->osBit = "32"; }, false},
      {"empty os bit list", [](EnvironmentInfo*, ModuleInfo* m) { m->osBit = ""; }, false},
      {"os too old", [](EnvironmentInfo* e, ModuleInfo* m) { e->osVersion = "6.1"; m->osVersion = "windows[8-]"; }, false},
      {"empty os version list", [](EnvironmentInfo*, ModuleInfo* m) { m->osVersion = ""; }, false},
      {"browser bits not listed", [](EnvironmentInfo*, ModuleInfo* m) { m->browserBit = "64"; }, false},
      {"browser bits unchecked", [](EnvironmentInfo* e, ModuleInfo* m) { e->browserBits = kBrowserBitsUnchecked; m->browserBit = ""; }, true},
      {"browser not listed", [](EnvironmentInfo* e, ModuleInfo*) { e->browserName = "opera"; }, false},
      {"browser too old", [](EnvironmentInfo* e, ModuleInfo*) { e->browserVersion = "59.9"; }, false},
      {"no browser recognised", [](EnvironmentInfo* e, ModuleInfo*) { e->browserName = ""; e->browserVersion = ""; }, false},
      {"empty browser version list", [](EnvironmentInfo*, ModuleInfo* m) { m->browserVersion = ""; }, false},
  };
  for (const auto& c : cases) {
    EnvironmentInfo env = Windows10Chrome();
    ModuleInfo module;
    AnyWindowsModule(&module);
    // Only the row's own change is applied on top of the baseline.
    c.change(&env, &module);
    EXPECT_EQ(c.expected, IsModuleApplicable(env, module)) << c.what;
  }
}

// With [real] anywhere in the list, a 32-bit report with wow64 set counts as a 64-bit OS. So
// "[real]32" refuses it and "[real]64" or "32;64[real]" accepts it, while a bare "[real]" accepts
// nothing.
TEST(IsModuleApplicable, RealMarkerSeesThroughWow64) {
  const struct {
    const char* os_bit;
    int os_bits;
    bool wow64;
    bool expected;
  } cases[] = {
      {"32", 32, true, true},          // without the marker the report counts
      {"[real]32", 32, true, false},   // a 32-bit process on 64-bit Windows is rejected
      {"[real]32", 32, false, true},
      {"[real]64", 32, true, true},
      {"[real]64", 32, false, false},
      {"[real]64", 64, false, true},
      {"64", 32, true, false},
      {"32;64[real]", 32, true, true},
      {"[real]", 32, true, false},
  };
  for (const auto& c : cases) {
    EnvironmentInfo env = Windows10Chrome();
    // Overrides the baseline's 64-bit OS, since the rows need 32-bit reports.
    env.osBits = c.os_bits;
    env.wow64 = c.wow64;
    ModuleInfo module;
    AnyWindowsModule(&module)->osBit = c.os_bit;
    EXPECT_EQ(c.expected, IsModuleApplicable(env, module))
        << c.os_bit << " bits " << c.os_bits << " wow64 " << c.wow64;
  }
}

}  // namespace
}  // namespace corvale
