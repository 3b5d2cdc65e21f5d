/*
 * Evaluates a module's condition string against this machine. EvaluateCondition parses the
 * condition and takes the registry view and path expansion mode from the bit spec. It then expands
 * a file path, tests a key or value for existence, or reads a string value. LocateByCondition uses
 * that outcome to confirm a file and read its version. CheckProcessCondition uses it to replace an
 * earlier status with "not installed" or "not running". Each call parses and reads afresh, and the
 * functions share no state.
 */
#include "core/win/registry_condition.h"

#include <windows.h>

#include "core/browser_detect.h"
#include "core/condition_string.h"
#include "core/environment_properties.h"
#include "core/version_compare.h"
#include "core/win/os_info.h"
#include "core/win/path_macros.h"
#include "core/win/process_list.h"
#include "core/win/registry.h"
#include "core/win/version_resource.h"
#include "core/win/local_file.h"
#include "core/win/wide_text.h"

namespace corvale {

namespace {

const int kStatusNotInstalled = 1;
const int kStatusNotRunning = 9;

// Any other root, including an unknown one, falls back to local machine.
HKEY RootKey(ConditionRoot root) {
  if (root == kConditionRootCurrentUser) return HKEY_CURRENT_USER;
  if (root == kConditionRootClassesRoot) return HKEY_CLASSES_ROOT;
  return HKEY_LOCAL_MACHINE;
}

// Internet Explorer of Windows 8 and later may run the module inside its
// own process, where the process list cannot see it.
bool MayRunInsideInternetExplorer() {
  EnvironmentProperties& properties = CurrentEnvironmentProperties();
  if (!properties.InBrowserSession()) return false;
  OsInfo os;
  GetOsInfo(&os);
  // Only Windows 6.2 or newer goes on: an equal or newer installed version continues, and an older
  // one returns false.
  int order = CompareVersion(os.version, "6.2");
  if (order != kVersionEqual && order != kVersionInstalledNewer) return false;
  BrowserInfo browser;
  DetectBrowser(properties.Get(kBrowserUserAgent), "win32", &browser);
  return browser.name == "ie";
}

}  // namespace

ConditionOutcome EvaluateCondition(const std::string& condition, const std::string& bit_spec) {
  ConditionOutcome outcome;
  ConditionString parsed = ParseConditionString(condition);
  BitSpecRequest request = ReadBitSpec(bit_spec);
  // These stay 0 and false unless the spec asks for the real 64-bit view, so the OS is queried
  // only in that case.
  int os_bits = 0;
  bool wow64 = false;
  if (request == kBitSpecReal64) {
    OsInfo os;
    GetOsInfo(&os);
    os_bits = os.bits;
    wow64 = IsWow64();
  }
  ConditionMode mode = ResolveConditionMode(parsed, request, os_bits, wow64);
  outcome.appliedOperator = parsed.appliedOperator;

  HKEY root = RootKey(parsed.rootKind);
  // Existence tests turn a boolean into a result through ConditionExistenceResult; every other
  // test reads the named value as text.
  switch (parsed.test) {
    case kConditionFile:
      outcome.result = ExpandPathMacros(parsed.path, parsed.only32, mode.expandReal);
      break;
    case kConditionKeyExists:
      outcome.result =
          ConditionExistenceResult(parsed, RegKeyExists(root, parsed.path, mode.registryView, false));
      break;
    case kConditionValueExists:
      outcome.result = ConditionExistenceResult(
          parsed, RegValueExists(root, parsed.path, parsed.valueName, mode.registryView));
      break;
    default:
      outcome.result = ConditionReadResult(
          parsed, RegReadString(root, parsed.path, parsed.valueName, mode.registryView));
      break;
  }
  return outcome;
}

LocatedFile LocateByCondition(const std::string& condition, const std::string& item,
                              const std::string& bit_spec) {
  LocatedFile located;
  ConditionOutcome outcome = EvaluateCondition(condition, bit_spec);
  // An empty result means the condition found nothing, so the record stays not found.
  if (outcome.result.empty()) return located;
  const bool yields_file = ConditionYieldsFile(outcome.appliedOperator);
  // Operators that yield no file, and the self-check item, need only presence: no version resource
  // is read and the version stays the marker.
  const bool presence_only = !yields_file || item == kSelfCheckMarker;

  std::string version = kSelfCheckMarker;
  if (!presence_only) {
    version = ReadVersionResource(outcome.result, item);
    if (version.empty()) return located;
  }
  // The path is in the ANSI code page like every other text here, so it is
  // tested as it is.
  if (yields_file && !LocalFileExists(outcome.result)) return located;
  located.found = true;
  located.path = outcome.result;
  located.version = version;
  return located;
}

int CheckProcessCondition(const std::string& condition, int status, const std::string& bit_spec) {
  ConditionOutcome outcome = EvaluateCondition(condition, bit_spec);
  // Finding nothing overrides the incoming status whatever it was.
  if (outcome.result.empty()) return kStatusNotInstalled;
  if (!ConditionWantsProcessCheck(outcome.appliedOperator)) return status;
  // A running process, or a possible in-browser host, keeps the given status; only when neither
  // holds does it become not running.
  if (IsProcessRunning(outcome.result)) return status;
  if (MayRunInsideInternetExplorer()) return status;
  return kStatusNotRunning;
}

}  // namespace corvale
