/*
 * Converts between narrow text and UTF-16 with the thread's ANSI code page: each direction
 * measures the output with a first call, then fills a string of that size with a second.
 */
#include "core/win/wide_text.h"

#include <windows.h>

#include <vector>

namespace corvale {

std::wstring ToWide(const std::string& text) {
  if (text.empty()) return std::wstring();
  int units = MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), static_cast<int>(text.size()), NULL, 0);
  // An empty input, or one the conversion cannot measure, gives an empty result.
  if (units <= 0) return std::wstring();
  std::wstring out(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), static_cast<int>(text.size()), &out[0], units);
  return out;
}

std::string ToNarrow(const std::wstring& text) {
  if (text.empty()) return std::string();
  int bytes = WideCharToMultiByte(CP_THREAD_ACP, 0, text.data(), static_cast<int>(text.size()), NULL, 0,
                                  NULL, NULL);
  if (bytes <= 0) return std::string();
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_THREAD_ACP, 0, text.data(), static_cast<int>(text.size()), &out[0], bytes, NULL,
                      NULL);
  return out;
}

std::string ToNarrow(const wchar_t* text, size_t units) {
  if (text == NULL) return std::string();
  size_t length = 0;
  while (length < units && text[length] != L'\0') ++length;
  // Stops at the first NUL or after `units` units, so a count that includes the terminator drops
  // it.
  return ToNarrow(std::wstring(text, length));
}

}  // namespace corvale
