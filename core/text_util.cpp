/*
 * Byte-wise string helpers that leave their inputs untouched and return new strings; none depends
 * on the platform.
 */
#include "core/text_util.h"

#include <cctype>
#include <climits>

namespace corvale {

std::vector<std::string> SplitText(const std::string& text, const std::string& separator) {
  std::vector<std::string> pieces;
  // An empty text gives no pieces, yet "," alone gives two empty pieces, and "a,,b" gives "a", "",
  // "b".
  if (text.empty()) return pieces;
  if (separator.empty()) {
    pieces.push_back(text);
    return pieces;
  }
  std::string::size_type start = 0;
  for (;;) {
    std::string::size_type hit = text.find(separator, start);
    if (hit == std::string::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, hit - start));
    // The search resumes after the separator, so overlapping matches are not counted twice: "aaa"
    // split on "aa" gives "" and "a".
    start = hit + separator.size();
  }
}

std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to) {
  if (text.empty() || from.empty()) return text;
  std::string out;
  out.reserve(text.size());
  std::string::size_type start = 0;
  for (;;) {
    std::string::size_type hit = text.find(from, start);
    if (hit == std::string::npos) break;
    out.append(text, start, hit - start);
    out.append(to);
    // The search resumes past the match, so inserted text is never rescanned; replacing "a" with
    // "aa" therefore ends.
    start = hit + from.size();
  }
  out.append(text, start, std::string::npos);
  return out;
}

std::string TrimSpaces(const std::string& text) {
  std::string::size_type first = text.find_first_not_of(' ');
  // An empty text, or one made only of blanks, gives the empty text.
  if (first == std::string::npos) return std::string();
  std::string::size_type last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::string ToUpperText(const std::string& text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string ToLowerText(const std::string& text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::string::size_type i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    // Only bytes below 0x80 are folded, so code-page letters above it must match exactly.
    if (x < 0x80) x = static_cast<unsigned char>(std::tolower(x));
    if (y < 0x80) y = static_cast<unsigned char>(std::tolower(y));
    if (x != y) return false;
  }
  return true;
}

int AtoiText(const std::string& text) {
  std::string::size_type i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Clamping at INT_MAX + 1 keeps the magnitude in range, so "-2147483648" still yields INT_MIN
    // while longer digit runs saturate.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace corvale
