// The ConditionString: the ';'-separated locator text of APPLICATION2
// modules, naming a registry value (or key) or a local file:
//
//   root ; key or file path ; value name (file: view word) ; data ; operator ; view word
//
// This header holds everything about it that needs no machine: splitting
// the fields, choosing root, operator, test and registry view, and building
// the result text from what the registry answered. The Windows side
// (EvaluateCondition) reads the registry, asks GetOsInfo / IsWow64 and
// expands path macros in between:
//
//   ConditionString c = ParseConditionString(text);
//   int request = ReadBitSpec(bit_spec);
//   ConditionMode mode = ResolveConditionMode(c, request, os_bits, IsWow64());
//   switch (c.test) {
//     case kConditionFile:       result = ExpandPathMacros(c.path, c.only32, mode.expandReal);
//     case kConditionKeyExists:  result = ConditionExistenceResult(c, RegKeyExists(root, c.path, mode.registryView, false));
//     case kConditionValueExists:result = ConditionExistenceResult(c, RegValueExists(root, c.path, c.valueName, mode.registryView));
//     default:                   result = ConditionReadResult(c, RegReadString(root, c.path, c.valueName, mode.registryView));
//   }
//   operator output = c.appliedOperator;
//
// (os_bits only matters when request is kBitSpecReal64, so GetOsInfo need
// only be asked then.)
#ifndef CORVALE_CORE_CONDITION_STRING_H
#define CORVALE_CORE_CONDITION_STRING_H

#include <string>

namespace corvale {

enum ConditionRoot {
  kConditionRootLocalMachine,  // "HKLM" and every word not listed below
  kConditionRootCurrentUser,   // "HKCU"
  kConditionRootClassesRoot,   // "HKCR"
  kConditionRootLocal,         // "LOCAL": a file path, no registry
};

// What EvaluateCondition must find out, from the root and the operator.
enum ConditionTest {
  kConditionFile,            // root "LOCAL", any operator: the expanded path, no existence test
  kConditionKeyExists,       // "RCNKE": the key exists
  kConditionValueExists,     // "RCNNE": the named value exists
  kConditionValueNonEmpty,   // "RCNVE": the value reads as a non-empty text
  kConditionValueEquals,     // "RCNVC": ... equal to field 4, letter case ignored
  kConditionLookup,          // "RCY", "RCN", any other word: the value holds a file path
};

struct ConditionString {
  // Fields as written, blanks (' ' only) stripped at their ends. Positions
  // are filled by the number of fields: 1 = path alone, 2 = root and path,
  // 3 adds the value name, 4 the data, 5 the operator, 6 the view word. An
  // empty text or one of seven or more fields fills nothing but the path,
  // which is then the whole text stripped at its ends.
  std::string root = "HKLM";
  std::string path;       // key path, or file path for "LOCAL"
  std::string valueName;  // field 3 (for "LOCAL" it is the view word instead)
  std::string data;       // field 4: expected data ("RCNVC") or file name appended to a lookup
  std::string op;         // field 5 as written, possibly empty
  std::string view;       // field 6 as written

  // Derived from the fields.
  ConditionRoot rootKind = kConditionRootLocalMachine;  // from the upper-cased root
  std::string appliedOperator;  // op, or "RCY" / "FCY" when empty
  ConditionTest test = kConditionLookup;
  std::string viewWord;         // field 3 for "LOCAL", field 6 otherwise
  bool only32 = false;          // viewWord is exactly "only32"
};

ConditionString ParseConditionString(const std::string& text);

// Which "[real]" marker the module's os bit text carries; "[real]64" wins
// over "[real]32" (both searched case-sensitively).
enum BitSpecRequest {
  kBitSpecNone,
  kBitSpecReal64,
  kBitSpecReal32,
};
BitSpecRequest ReadBitSpec(const std::string& bit_spec);

struct ConditionMode {
  bool real64 = false;     // [real]64 asked and a 32-bit report under WOW64
  bool real32 = false;     // [real]32 asked (and [real]64 not)
  int registryView = 0;    // RegistryView: 32 when only32, else 64 when real64, else 0
  bool expandReal = false; // `real` of ExpandPathMacros: not only32 and real64 or real32
};

// `os_bits` is GetOsInfo's bit count and `wow64` whether this process runs
// under WOW64; neither is looked at unless `request` is kBitSpecReal64.
ConditionMode ResolveConditionMode(const ConditionString& condition, BitSpecRequest request,
                                   int os_bits, bool wow64);

// Result of a key or value existence test ("RCNKE", "RCNNE"): the location
// ("root\path", or "root\path,value name") when found, else empty. The root
// is repeated as written, not upper-cased.
std::string ConditionExistenceResult(const ConditionString& condition, bool found);

// Result of the tests that read the value ("RCNVE", "RCNVC", lookups) from
// the text the registry gave (empty when missing): for "RCNVE" the location
// when non-empty; for "RCNVC" the location, "=" and field 4 when equal to
// field 4 ignoring letter case; for lookups the file path cut from the
// value (CleanLookupPath). Empty whenever the test fails. Must not be used
// for kConditionFile, kConditionKeyExists or kConditionValueExists (gives
// empty).
std::string ConditionReadResult(const ConditionString& condition, const std::string& value);

// The file path a lookup value stands for: `file_name`, when not empty, is
// appended after a backslash; "\\\" and then "\\" are collapsed to one
// backslash, double quotes removed, and the text cut after its last ".exe"
// or, when there is none, after its last ".dll" (case-sensitive). A quoted
// program path followed by arguments so gives the bare program path.
std::string CleanLookupPath(const std::string& value, const std::string& file_name);

// Whether the applied operator names a file path result (3 characters:
// "RCY", "RCN", "FCY", "FCN") rather than a registry location (existence
// tests, 5 characters). LocateByCondition tests only file results as files
// and reads their version.
bool ConditionYieldsFile(const std::string& applied_operator);

// Whether CheckProcessCondition should look for the located program among
// the running processes: only for 3-character operators other than "RCN"
// and "FCN".
bool ConditionWantsProcessCheck(const std::string& applied_operator);

}  // namespace corvale

#endif
