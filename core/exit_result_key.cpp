/*
 * Builds the per-request registry key path by appending the decimal request number to a fixed
 * path.
 */
#include "core/exit_result_key.h"

#include <cstdio>

namespace corvale {

std::string ExitResultKey(int request_number) {
  char number[16] = {0};
  std::snprintf(number, sizeof(number), "%d", request_number);
  return std::string("Software\\Tovarel\\Corvale\\corvale\\Corvale") + number;
}

}  // namespace corvale
