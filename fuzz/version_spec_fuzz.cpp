// Version texts and version lists come from the setup info, the registry and
// the user agent: whatever they hold, comparing and matching end in one of
// the known results, and comparing two plain versions is antisymmetric.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/applicability.h"
#include "core/version_compare.h"

namespace {

bool IsMarker(const std::string& text) {
  return text.empty() || text == corvale::kSelfCheckMarker || text == corvale::kCheckingMarker;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  // Line one: a version; line two: a name; the rest: a version list (or the
  // other version).
  std::string::size_type first = input.find('\n');
  std::string version = input.substr(0, first);
  std::string name;
  std::string list;
  if (first != std::string::npos) {
    std::string::size_type second = input.find('\n', first + 1);
    name = input.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    if (second != std::string::npos) list = input.substr(second + 1);
  }

  int forward = corvale::CompareVersion(version, list);
  switch (forward) {
    case corvale::kVersionEqual: case corvale::kVersionInstalledEmpty: case corvale::kVersionInstalledOlder:
    case corvale::kVersionInstalledNewer: case corvale::kVersionInstalledChecking:
    case corvale::kVersionSelfCheck:
      break;
    default:
      std::abort();
  }
  if (!IsMarker(version) && !IsMarker(list)) {
    int backward = corvale::CompareVersion(list, version);
    if ((forward == corvale::kVersionEqual) != (backward == corvale::kVersionEqual)) std::abort();
    if ((forward == corvale::kVersionInstalledOlder) != (backward == corvale::kVersionInstalledNewer)) std::abort();
  }

  corvale::MatchVersionSpec(name, version, list, true);
  corvale::MatchVersionSpec(name, version, list, false);
  if (corvale::MatchVersionSpec("", version, list, false)) std::abort();
  if (corvale::MatchVersionSpec(name, version, "", true)) std::abort();
  corvale::ListContainsNumber(64, list);
  return 0;
}
