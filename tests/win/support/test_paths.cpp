/*
 * Finds the folder of the running executable by cutting its module path at the last backslash.
 */
#include "tests/win/support/test_paths.h"

#include <windows.h>

#include <cstring>

namespace corvale {
namespace test_support {

std::string BinaryDirectory() {
  char path[MAX_PATH + 1] = {0};
  GetModuleFileNameA(NULL, path, MAX_PATH);
  char* slash = std::strrchr(path, '\\');
  if (slash != NULL) *slash = '\0';
  return path;
}

}  // namespace test_support
}  // namespace corvale
