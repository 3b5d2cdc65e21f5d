#include "module/win/report_notice.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace corvale {

namespace {
const size_t kMessageBytes = 2048;
const UINT kKoreanCodePage = 949;
}  // namespace

int ReportNotice(int code, const char* format, ...) {
  char message[kMessageBytes] = {0};
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof(message), format, args);  // at most 2047 characters and the NUL
  va_end(args);
  // MessageBoxA would read the bytes in the system's code page and garble
  // them everywhere but on Korean systems.
  wchar_t wide[kMessageBytes] = {0};
  if (MultiByteToWideChar(kKoreanCodePage, 0, message, -1, wide, kMessageBytes - 1) > 0) {
    MessageBoxW(NULL, wide, L"Corvale", MB_OK);
  } else {
    MessageBoxA(NULL, message, "Corvale", MB_OK);
  }
  return code;
}

}  // namespace corvale
