#include "module/win/report_error.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>

namespace corvale {

namespace {
const size_t kMessageBytes = 2048;
const int kCancelledCode = 12;  // the install manager was not started: a notice, not an error
}  // namespace

int ReportError(int code, const char* format, ...) {
  char message[kMessageBytes] = {0};
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof(message), format, args);  // at most 2047 characters and the NUL
  va_end(args);
  UINT style = code == kCancelledCode ? MB_OK : MB_ICONERROR;
  MessageBoxA(NULL, message, "Corvale", style);
  return code;
}

}  // namespace corvale
