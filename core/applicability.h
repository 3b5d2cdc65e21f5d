// Whether a setup-info module applies to this machine and browser, from the
// Condition texts of the module and the facts of EnvironmentInfo.
//
// Condition texts are ';'-separated lists. Bit lists hold numbers ("32;64",
// optionally marked "[real]"); version lists hold specs made of a name and a
// bracketed version, "windows[7-]" (7 and later), "ie[-8]" (8 and earlier),
// "chrome[60]" (exactly 60), where OS specs use the short names of
// core/os_names.h.
#ifndef CORVALE_CORE_APPLICABILITY_H
#define CORVALE_CORE_APPLICABILITY_H

#include <string>

#include "core/environment_info.h"
#include "core/module_info.h"

namespace corvale {

// True when some ';'-separated piece of `list` reads as `number` by the atoi
// rule (so "64bit" counts as 64 and an empty piece as 0). An empty list holds
// nothing.
bool ListContainsNumber(int number, const std::string& list);

// True when some spec of `list` that contains `name` (case-sensitive) passes:
// the name, '[' and ']' are removed; a leading '-' means "up to", a trailing
// '-' "from" (every '-' then removed; a '-' elsewhere stays and splits
// version pieces); with `os_names` the rest is mapped by OsNameToVersion;
// then CompareVersion(version, rest) decides: 0 passes in every direction,
// "installed older" (2) passes "up to", "installed newer" (3) passes "from",
// "Self_Check" (10) passes always, anything else fails. An empty name
// matches no spec, an empty list gives false.
bool MatchVersionSpec(const std::string& name, const std::string& version,
                      const std::string& list, bool os_names);

// All four tests must pass:
//  1. os bit list: ListContainsNumber(osBits); when the list carries
//     "[real]" (removed before the test), a 32-bit report under WOW64
//     counts as 64;
//  2. os version list: MatchVersionSpec(osName, osVersion, list, true);
//  3. browser bit list: ListContainsNumber(browserBits), skipped when the
//     browser bits are kBrowserBitsUnchecked;
//  4. browser version list: MatchVersionSpec(browserName, browserVersion, list, false).
// So a module with an empty os bit or version list applies nowhere.
bool IsModuleApplicable(const EnvironmentInfo& env, const ModuleInfo& module);

}  // namespace corvale

#endif
