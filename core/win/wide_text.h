// Conversions between the core's narrow ANSI texts and UTF-16, always with
// the thread's ANSI code page.
#ifndef CORVALE_CORE_WIN_WIDE_TEXT_H
#define CORVALE_CORE_WIN_WIDE_TEXT_H

#include <string>

namespace corvale {

std::wstring ToWide(const std::string& text);
std::string ToNarrow(const std::wstring& text);
// Converts a NUL-terminated UTF-16 buffer of at most `units` units.
std::string ToNarrow(const wchar_t* text, size_t units);

}  // namespace corvale

#endif
