#include "admin/setup_result.h"

namespace corvale {

unsigned long SetupResultTextId(int result_code) {
  // Indexed by result code; the string table keeps the IDs of the first
  // texts in a different order than the codes.
  static const unsigned long kTextIds[] = {
      0,     2226, 2225, 2227, 2228, 2230, 2232, 2234, 2235,
      2236, 2237, 2238, 2239, 2270, 2271, 2272, 2273, 2274,
  };
  const int count = static_cast<int>(sizeof(kTextIds) / sizeof(kTextIds[0]));
  if (result_code < 0 || result_code >= count) return 0;
  return kTextIds[result_code];
}

bool SetupResultNotifies(int result_code) {
  return result_code != kSetupInstalled && result_code != kSetupUninstallComplete;
}

}  // namespace corvale
