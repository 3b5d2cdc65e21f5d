/*
 * Compares version texts piece by piece as integers, after the marker cases are settled.
 */
#include "core/version_compare.h"

#include <vector>

#include "core/text_util.h"

namespace corvale {

const char kSelfCheckMarker[] = "Self_Check";
const char kCheckingMarker[] = "checking...";

namespace {

std::vector<std::string> VersionPieces(const std::string& text) {
  std::string normal = ReplaceAll(ReplaceAll(text, ".", ","), "-", ",");
  return SplitText(normal, ",");
}

}  // namespace

int CompareVersion(const std::string& installed, const std::string& required) {
  // This is checked before installed, so a self-check requirement wins even when nothing is
  // installed.
  if (required == kSelfCheckMarker) return kVersionSelfCheck;
  if (installed.empty()) return kVersionInstalledEmpty;
  if (installed == kCheckingMarker) return kVersionInstalledChecking;

  std::vector<std::string> have = VersionPieces(installed);
  std::vector<std::string> want = VersionPieces(required);
  while (have.size() < want.size()) have.push_back("0");
  while (want.size() < have.size()) want.push_back("0");

  for (std::vector<std::string>::size_type i = 0; i < have.size(); ++i) {
    // AtoiText reads a non-numeric piece as 0 and stops at its first non-digit, so "2b" counts as
    // 2 and "" as 0.
    int h = AtoiText(have[i]);
    int w = AtoiText(want[i]);
    if (w > h) return kVersionInstalledOlder;
    if (w < h) return kVersionInstalledNewer;
  }
  return kVersionEqual;
}

}  // namespace corvale
