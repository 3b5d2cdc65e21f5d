// Small text helpers shared by every part of the core. Texts are narrow
// strings in the process's ANSI code page; nothing here touches the platform.
#ifndef CORVALE_CORE_TEXT_UTIL_H
#define CORVALE_CORE_TEXT_UTIL_H

#include <string>
#include <vector>

namespace corvale {

// Pieces between successive separators, empty pieces kept; "" gives no piece.
std::vector<std::string> SplitText(const std::string& text, const std::string& separator);

// Replaces every occurrence, continuing after each inserted text.
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to);

// Strips blanks (' ' only) at both ends.
std::string TrimSpaces(const std::string& text);

// Whole-text case mapping, byte by byte, with the C locale's toupper/tolower.
std::string ToUpperText(const std::string& text);
std::string ToLowerText(const std::string& text);

// Case-insensitive (ASCII) equality, for names such as file extensions and keys.
bool EqualsNoCase(const std::string& a, const std::string& b);

// The classic atoi rule: leading blanks, optional sign, digits up to the first
// non-digit, no digits gives 0. Saturates instead of overflowing.
int AtoiText(const std::string& text);

}  // namespace corvale

#endif
