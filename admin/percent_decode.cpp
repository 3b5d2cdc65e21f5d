/*
 * Decodes percent escapes byte by byte into a reserved output, reporting allocation failure as a
 * code instead of throwing.
 */
#include "admin/percent_decode.h"

#include <new>

#include "core/hex_digest.h"

namespace corvale {

int PercentDecode(const std::string& text, std::string* decoded) {
  decoded->clear();
  try {
    decoded->reserve(text.size());
    for (std::string::size_type i = 0; i < text.size(); ++i) {
      char c = text[i];
      if (c == '%' && i + 2 < text.size()) {
        int high = HexDigitValue(text[i + 1]);
        int low = HexDigitValue(text[i + 2]);
        if (high >= 0 && low >= 0) {
          // "%4a" gives 4*16+10 = 74; the extra i += 2 skips both digits.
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
