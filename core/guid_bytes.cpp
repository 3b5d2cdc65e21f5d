/*
 * Parses a braced GUID by walking a shape template: literal characters must match, and each pair
 * of underscores reads as one hex byte.
 */
#include "core/guid_bytes.h"

#include <cstring>

#include "core/hex_digest.h"

namespace corvale {

bool GuidTextToBytes(const std::string& text, unsigned char bytes[kGuidByteCount]) {
  static const char kShape[] = "{________-____-____-____-____________}";
  // Zeroed first, so every false return leaves 16 zero bytes.
  std::memset(bytes, 0, kGuidByteCount);
  if (text.size() != sizeof(kShape) - 1) return false;
  unsigned char parsed[kGuidByteCount];
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (kShape[i] != '_') {
      if (text[i] != kShape[i]) return false;
      continue;
    }
    int high = HexDigitValue(text[i]);
    // Underscores come in even runs, so the pair's second digit is still inside the text.
    int low = HexDigitValue(text[++i]);
    if (high < 0 || low < 0) return false;
    parsed[count++] = static_cast<unsigned char>((high << 4) | low);
  }
  // Copied only after the whole text has parsed, so a partial parse never reaches the output.
  std::memcpy(bytes, parsed, kGuidByteCount);
  return true;
}

}  // namespace corvale
