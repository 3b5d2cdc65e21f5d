/*
 * Table-driven tests pin down how a semicolon-separated condition text is split and interpreted.
 * ParseConditionString yields the raw fields plus a root kind, an applied operator, a test kind
 * and a 32-bit flag. ResolveConditionMode, ConditionExistenceResult and ConditionReadResult then
 * take that parsed value as input. Each row is run through the function under test, every expected
 * field is compared, and the input text goes into the failure message. The last test parses
 * thousands of random word mixes and checks properties that must hold for any input rather than
 * exact values.
 */
#include "core/condition_string.h"

#include <gtest/gtest.h>

#include <random>

namespace corvale {
namespace {

// The rows show that the field count decides the layout. One field is a path under the default
// root HKLM. Two to six fields fill root, path, value name, data, operator and view in that order.
// Any other count (none, or seven and more) keeps the trimmed whole text as the path. Spaces
// around each field are trimmed but tabs stay, and an empty field stays empty instead of taking a
// default, as ";;;;;" with an empty root shows.
TEST(ParseConditionString, FieldsByCount) {
  // Each expected member is the exact text of one parsed field; an empty string means the field
  // must come out empty.
  const struct {
    const char* text;
    const char* root;
    const char* path;
    const char* value_name;
    const char* data;
    const char* op;
    const char* view;
  } cases[] = {
      {"Software\\Guard", "HKLM", "Software\\Guard", "", "", "", ""},
      {"HKCU;Software\\Guard", "HKCU", "Software\\Guard", "", "", "", ""},
      {"hkcu;Software\\Guard;Path", "hkcu", "Software\\Guard", "Path", "", "", ""},
      {"HKLM;;Path", "HKLM", "", "Path", "", "", ""},
      {"HKLM;Software\\Guard;", "HKLM", "Software\\Guard", "", "", "", ""},
      {"HKCU;Software\\Guard;Flag;;RCNNE", "HKCU", "Software\\Guard", "Flag", "", "RCNNE", ""},
      {" HKCR ; CLSID\\{x} ;  ;guard.exe ; RCNKE ; only32 ", "HKCR", "CLSID\\{x}", "",
       "guard.exe", "RCNKE", "only32"},
      {"\tHKCU;x", "\tHKCU", "x", "", "", "", ""},  // only blanks are stripped
      {";;;;;", "", "", "", "", "", ""},
      // No field, or seven and more: the whole text is the path.
      {"", "HKLM", "", "", "", "", ""},
      {"  a;b;c;d;e;f;g  ", "HKLM", "a;b;c;d;e;f;g", "", "", "", ""},
      {"HKCU;x;v;d;RCNNE;only32;", "HKLM", "HKCU;x;v;d;RCNNE;only32;", "", "", "", ""},
      {"   ", "HKLM", "", "", "", "", ""},
  };
  for (const auto& c : cases) {
    const ConditionString parsed = ParseConditionString(c.text);
    EXPECT_EQ(c.root, parsed.root) << "'" << c.text << "'";
    EXPECT_EQ(c.path, parsed.path) << "'" << c.text << "'";
    EXPECT_EQ(c.value_name, parsed.valueName) << "'" << c.text << "'";
    EXPECT_EQ(c.data, parsed.data) << "'" << c.text << "'";
    EXPECT_EQ(c.op, parsed.op) << "'" << c.text << "'";
    EXPECT_EQ(c.view, parsed.view) << "'" << c.text << "'";
  }
}

// Root names match case-insensitively against HKLM, HKCU and HKCR, plus LOCAL for files. Anything
// else, such as HKU or a tab-prefixed name, counts as local machine. An empty operator is applied
// as RCY, or FCY for a LOCAL root. Only the exact upper-case codes RCNKE, RCNNE, RCNVE and RCNVC
// pick an existence or value test; other codes such as rcnke or RCN are kept as written but run as
// a lookup. A LOCAL root always gives a file test, and the view flag is set only by the exact
// lower-case only32.
TEST(ParseConditionString, RootOperatorTestAndView) {
  // The root, applied and test members are checked against the derived members rootKind,
  // appliedOperator and test, not the raw text fields.
  const struct {
    const char* text;
    ConditionRoot root;
    const char* applied;
    ConditionTest test;
    bool only32;
  } cases[] = {
      {"Software\\Guard", kConditionRootLocalMachine, "RCY", kConditionLookup, false},
      {"hkcu;x;v", kConditionRootCurrentUser, "RCY", kConditionLookup, false},
      {"Hkcr;x;v", kConditionRootClassesRoot, "RCY", kConditionLookup, false},
      {"HKU;x;v", kConditionRootLocalMachine, "RCY", kConditionLookup, false},
      {"\tHKCU;x", kConditionRootLocalMachine, "RCY", kConditionLookup, false},
      {"HKLM;x;v;;RCNKE", kConditionRootLocalMachine, "RCNKE", kConditionKeyExists, false},
      {"HKLM;x;v;;RCNNE", kConditionRootLocalMachine, "RCNNE", kConditionValueExists, false},
      {"HKLM;x;v;;RCNVE", kConditionRootLocalMachine, "RCNVE", kConditionValueNonEmpty, false},
      {"HKLM;x;v;1;RCNVC;only32", kConditionRootLocalMachine, "RCNVC", kConditionValueEquals, true},
      {"HKLM;x;v;1;RCNVC;ONLY32", kConditionRootLocalMachine, "RCNVC", kConditionValueEquals, false},
      {"HKLM;x;v;;rcnke", kConditionRootLocalMachine, "rcnke", kConditionLookup, false},
      {"HKLM;x;v;;RCN", kConditionRootLocalMachine, "RCN", kConditionLookup, false},
      {"HKLM;x;only32", kConditionRootLocalMachine, "RCY", kConditionLookup, false},
      // A file condition carries its view in field 3; field 6 is then ignored.
      {"LOCAL;{programFilesDir}\\Guard\\guard.exe;only32", kConditionRootLocal, "FCY",
       kConditionFile, true},
      {"local;{winDir}\\guard.exe;;;FCN;only32", kConditionRootLocal, "FCN", kConditionFile, false},
      {"LOCAL;x;;;RCNKE", kConditionRootLocal, "RCNKE", kConditionFile, false},
      {";;;;;", kConditionRootLocalMachine, "RCY", kConditionLookup, false},
  };
  for (const auto& c : cases) {
    const ConditionString parsed = ParseConditionString(c.text);
    EXPECT_EQ(c.root, parsed.rootKind) << c.text;
    EXPECT_EQ(c.applied, parsed.appliedOperator) << c.text;
    EXPECT_EQ(c.test, parsed.test) << c.text;
    EXPECT_EQ(c.only32, parsed.only32) << c.text;
  }
}

// Per these rows, a lower-case [real]64 marker takes effect only with a 32-bit report under WOW64,
// and then sets real64, registry view 64 and expandReal. [real]32 under the same conditions sets
// real32 and expandReal but leaves the view at 0. only32 forces view 32 and clears expandReal
// whatever the markers say.
TEST(ConditionMode, RealMarkersAndViews) {
  // os_bits and wow64 are inputs. The rows use view 0 where neither a marker nor only32 picks a
  // registry view.
  const struct {
    const char* condition;
    const char* bit_spec;
    int os_bits;
    bool wow64;
    bool real64;
    bool real32;
    int view;
    bool expand_real;
  } cases[] = {
      {"HKLM;x;v", "", 32, true, false, false, 0, false},
      {"HKLM;x;v", "32;64", 32, true, false, false, 0, false},
      {"HKLM;x;v", "32;[real]64", 32, true, true, false, 64, true},
      {"HKLM;x;v", "[real]64", 64, false, false, false, 0, false},  // a true 64-bit report
      {"HKLM;x;v", "[real]64", 32, false, false, false, 0, false},  // a 32-bit system
      {"HKLM;x;v", "[real]32", 32, true, false, true, 0, true},     // no effect on the view
      {"HKLM;x;v", "[real]64;[real]32", 64, false, false, false, 0, false},
      {"HKLM;x;v", "[REAL]64", 32, true, false, false, 0, false},
      {"HKLM;x;v;;RCY;only32", "[real]64", 32, true, true, false, 32, false},  // only32 wins
      {"HKLM;x;v;;RCY;only32", "", 64, false, false, false, 32, false},
      {"LOCAL;{programFilesDir}\\a.exe;only32", "[real]32", 32, true, false, true, 32, false},
      {"LOCAL;{programFilesDir}\\a.exe", "[real]64", 32, true, true, false, 64, true},
  };
  for (const auto& c : cases) {
    const ConditionString condition = ParseConditionString(c.condition);
    const ConditionMode mode =
        ResolveConditionMode(condition, ReadBitSpec(c.bit_spec), c.os_bits, c.wow64);
    const std::string what = std::string(c.condition) + " / " + c.bit_spec;
    EXPECT_EQ(c.real64, mode.real64) << what;
    EXPECT_EQ(c.real32, mode.real32) << what;
    EXPECT_EQ(c.view, mode.registryView) << what;
    EXPECT_EQ(c.expand_real, mode.expandReal) << what;
  }
}

// On success, an existence test returns the root and path as written, case kept, joined by a
// backslash; RCNNE also appends a comma and the value name. A failed check gives an empty string.
// An empty path still keeps the backslash, so the result is "HKLM\\,Flag".
TEST(ConditionResult, ExistenceTestsGiveTheLocationAsWritten) {
  const struct {
    const char* condition;
    bool found;
    const char* result;
  } cases[] = {
      {"hkcu;Software\\Guard;;;RCNKE", true, "hkcu\\Software\\Guard"},
      {"HKCU;Software\\Guard;Flag;;RCNNE", true, "HKCU\\Software\\Guard,Flag"},
      {"HKCU;Software\\Guard;Flag;;RCNNE", false, ""},
      {"HKLM;;Flag;;RCNNE", true, "HKLM\\,Flag"},
      {"HKLM;Software\\Guard;Flag", true, ""},  // a lookup is not an existence test
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.result, ConditionExistenceResult(ParseConditionString(c.condition), c.found))
        << c.condition;
  }
}

// RCNVE reports the location when the read value is non-empty. RCNVC compares the value with the
// data field ignoring case, and reports location=data with the data as written; an empty data
// field never matches. Lookups turn the value into a file path and append the data field as a file
// name. Empty values, file conditions and existence tests give an empty string.
TEST(ConditionResult, ReadTestsFromTheValueRead) {
  const struct {
    const char* condition;
    const char* value;
    const char* result;
  } cases[] = {
      {"HKLM;Software\\Guard;State;;RCNVE", "on", "HKLM\\Software\\Guard,State"},
      {"HKLM;Software\\Guard;State;;RCNVE", "", ""},
      {"HKLM;Software\\Guard;State;Enabled;RCNVC", "ENABLED", "HKLM\\Software\\Guard,State=Enabled"},
      {"HKLM;Software\\Guard;State;Enabled;RCNVC", "Disabled", ""},
      {"HKLM;Software\\Guard;State;;RCNVC", "x", ""},
      {"HKLM;Software\\Guard;State;;RCNVC", "", ""},
      // Lookups: the value holds (part of) a file path.
      {"HKLM;Software\\Guard;Cmd", "\"C:\\Program Files\\Guard\\guard.exe\" /run -x",
       "C:\\Program Files\\Guard\\guard.exe"},
      {"HKLM;Software\\Guard;Dir;guard.exe", "C:\\Guard\\", "C:\\Guard\\guard.exe"},
      {"HKLM;Software\\Guard;Dir;helper.dll;RCN", "C:\\Guard", "C:\\Guard\\helper.dll"},
      {"HKLM;Software\\Guard;Cmd", "", ""},
      {"HKLM;Software\\Guard;Dir;guard.exe", "", ""},
      {"LOCAL;C:\\guard.exe", "C:\\guard.exe", ""},  // file conditions read nothing
      {"HKLM;x;v;;RCNKE", "anything", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.result, ConditionReadResult(ParseConditionString(c.condition), c.value))
        << c.condition << " = " << c.value;
  }
}

// Quotes are dropped and runs of backslashes collapse to one. The text is then cut just after
// ".exe" (the later one when there are two, as in a.exe\\b.exe.config), or else after ".dll", so
// arguments, ",1" suffixes and extra extensions go. A non-empty file name is joined with one
// backslash, even onto an empty value, giving "\\guard.exe".
TEST(CleanLookupPath, TableOfCases) {
  const struct {
    const char* value;
    const char* file_name;
    const char* result;
  } cases[] = {
      {"\"C:\\Guard\\guard.exe\" /s", "", "C:\\Guard\\guard.exe"},
      {"C:\\Guard\\\\guard.exe", "", "C:\\Guard\\guard.exe"},
      {"C:\\\\\\\\Guard\\guard.dll,1", "", "C:\\Guard\\guard.dll"},
      {"C:\\Guard\\a.exe\\b.exe.config", "", "C:\\Guard\\a.exe\\b.exe"},
      {"C:\\Guard\\guard.exe.dll", "", "C:\\Guard\\guard.exe"},  // ".exe" is looked for first
      {"C:\\Guard\\GUARD.EXE /s", "", "C:\\Guard\\GUARD.EXE /s"},  // case-sensitive
      {"C:\\Guard", "", "C:\\Guard"},
      {"C:\\Guard", "sub\\guard.exe", "C:\\Guard\\sub\\guard.exe"},
      {"\"\"\"", "", ""},
      {"", "", ""},
      {"", "guard.exe", "\\guard.exe"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.result, CleanLookupPath(c.value, c.file_name)) << c.value << " + " << c.file_name;
  }
}

// ConditionYieldsFile is true for any three-character code, whatever its letters, and false for
// empty or longer ones. ConditionWantsProcessCheck is true for those same codes except the exact
// RCN and FCN, so lower-case rcn still asks for the check.
TEST(ConditionOperator, FileResultsAndProcessCheck) {
  const struct {
    const char* op;
    bool file;
    bool process;
  } cases[] = {
      {"RCY", true, true},    {"FCY", true, true},     {"RCN", true, false},
      {"FCN", true, false},   {"rcn", true, true},     {"XYZ", true, true},
      {"RCNKE", false, false}, {"RCNVC", false, false}, {"", false, false},
      {"RCYY", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.file, ConditionYieldsFile(c.op)) << c.op;
    EXPECT_EQ(c.process, ConditionWantsProcessCheck(c.op)) << c.op;
  }
}

// The pool mixes separators, quotes, root and operator names, a high byte, a tab and empty
// strings. ";" appears twice, so it is drawn twice as often.
TEST(ParseConditionString, StrangeTextsGiveUsableConditions) {
  const char* const words[] = {";", ";", "\\", "\"", " ", "HKCU", "hkcr", "LOCAL", "RCNKE",
                               "RCNVC", "RCN", "FCY", "only32", ".exe", ".dll", "{winDir}",
                               "", "\t", "\xff", "=", ","};
  // A fixed seed makes every run see the same 5000 texts, so a failure can be reproduced from the
  // printed text.
  std::mt19937 random(7);
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    // From 0 to 15 words per text, so empty and very long field lists both occur.
    const int count = static_cast<int>(random() % 16);
    for (int i = 0; i < count; ++i) text += words[random() % (sizeof(words) / sizeof(words[0]))];
    const ConditionString condition = ParseConditionString(text);
    // This is fatal because the checks below rely on an operator having been applied.
    ASSERT_FALSE(condition.appliedOperator.empty()) << text;
    // A LOCAL root and a file test must always go together, in both directions.
    EXPECT_EQ(condition.rootKind == kConditionRootLocal, condition.test == kConditionFile) << text;
    // The raw text is reused as the read value, so the lookup path cleaning sees quotes and
    // separators.
    const std::string result = ConditionReadResult(condition, text);
    if (condition.test == kConditionLookup) {
      EXPECT_EQ(std::string::npos, result.find('"')) << text;
    }
    // The result is ignored; the call only has to complete for every parsed shape.
    ConditionExistenceResult(condition, true);
  }
}

}  // namespace
}  // namespace corvale
