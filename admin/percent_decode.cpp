#include "admin/percent_decode.h"

#include <new>

namespace corvale {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

int PercentDecode(const std::string& text, std::string* decoded) {
  decoded->clear();
  try {
    decoded->reserve(text.size());
    for (std::string::size_type i = 0; i < text.size(); ++i) {
      char c = text[i];
      if (c == '%' && i + 2 < text.size()) {
        int high = HexValue(text[i + 1]);
        int low = HexValue(text[i + 2]);
        if (high >= 0 && low >= 0) {
          decoded->push_back(static_cast<char>(high * 16 + low));
          i += 2;
          continue;
        }
      }
      decoded->push_back(c);
    }
  } catch (const std::bad_alloc&) {
    decoded->clear();
    return 1;
  }
  return 0;
}

}  // namespace corvale
