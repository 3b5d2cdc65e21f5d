#include "admin/win/exit_result.h"

#include <windows.h>

#include <cstdio>

#include "admin/parameter_map.h"
#include "core/exit_result_key.h"
#include "core/win/registry.h"

namespace corvale {

namespace {
// Lets the registry settle the write before the process goes away.
const DWORD kSettleMs = 100;
}  // namespace

int WriteExitResult(int code) {
  char text[16] = {0};
  std::snprintf(text, sizeof(text), "%d", code);
  RegWriteString(HKEY_CURRENT_USER, ExitResultKey(Parameters().RequestNumber()), "", text, 0);
  Sleep(kSettleMs);
  return 0;
}

}  // namespace corvale
