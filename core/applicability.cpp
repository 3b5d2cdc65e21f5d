/*
 * Decides module applicability by running the bit lists through ListContainsNumber and the version
 * lists through MatchVersionSpec, which hands each spec that names the subject to SpecPasses.
 * SpecPasses reduces a spec to a bare version and a direction, then lets the CompareVersion
 * outcome choose pass or fail.
 */
#include "core/applicability.h"

#include <vector>

#include "core/os_names.h"
#include "core/text_util.h"
#include "core/version_compare.h"

namespace corvale {

namespace {

const char kRealMarker[] = "[real]";

enum SpecDirection { kUpTo = -1, kExactly = 0, kFrom = 1 };

bool SpecPasses(const std::string& spec, const std::string& name, const std::string& version,
                bool os_names) {
  // Every occurrence of the name is removed, not just a leading one. For example, "ie[-8]" with
  // name "ie" becomes "[-8]" and then "-8", which is read as up to, leaving "8"; version "11" is
  // then installed newer and fails.
  std::string rest = ReplaceAll(spec, name, "");
  rest = ReplaceAll(ReplaceAll(rest, "[", ""), "]", "");

  SpecDirection direction = kExactly;
  // The leading '-' is tested first, so a spec with dashes at both ends counts as up to.
  if (!rest.empty() && rest.front() == '-') {
    direction = kUpTo;
  } else if (!rest.empty() && rest.back() == '-') {
    direction = kFrom;
  }
  // With no direction, any '-' stays inside the version text.
  if (direction != kExactly) rest = ReplaceAll(rest, "-", "");

  if (os_names) rest = OsNameToVersion(rest);

  switch (CompareVersion(version, rest)) {
    case kVersionEqual:
    case kVersionSelfCheck:
      return true;
    case kVersionInstalledOlder:
      return direction == kUpTo;
    case kVersionInstalledNewer:
      return direction == kFrom;
    default:
      return false;
  }
}

}  // namespace

bool ListContainsNumber(int number, const std::string& list) {
  for (const std::string& piece : SplitText(list, ";")) {
    if (AtoiText(piece) == number) return true;
  }
  return false;
}

bool MatchVersionSpec(const std::string& name, const std::string& version,
                      const std::string& list, bool os_names) {
  if (name.empty()) return false;
  for (const std::string& spec : SplitText(list, ";")) {
    // Specs for other names are skipped, and the first spec that passes decides.
    if (spec.find(name) == std::string::npos) continue;
    if (SpecPasses(spec, name, version, os_names)) return true;
  }
  return false;
}

bool IsModuleApplicable(const EnvironmentInfo& env, const ModuleInfo& module) {
  std::string os_bits = module.osBit;
  int bits = env.osBits;
  if (os_bits.find(kRealMarker) != std::string::npos) {
    os_bits = ReplaceAll(os_bits, kRealMarker, "");
    // A 32-bit report is raised to 64 only when the list carries the marker.
    if (env.osBits == 32 && env.wow64) bits = 64;
  }
  if (!ListContainsNumber(bits, os_bits)) return false;

  if (!MatchVersionSpec(env.osName, env.osVersion, module.osVersion, true)) return false;

  if (env.browserBits != kBrowserBitsUnchecked &&
      !ListContainsNumber(env.browserBits, module.browserBit)) {
    return false;
  }

  return MatchVersionSpec(env.browserName, env.browserVersion, module.browserVersion, false);
}

}  // namespace corvale
