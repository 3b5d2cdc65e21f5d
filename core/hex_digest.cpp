/*
 * Converts bytes to lower-case hex text and a single hex character to its value.
 */
#include "core/hex_digest.h"

namespace corvale {

std::string HexDigest(const void* data, size_t size) {
  static const char kHex[] = "0123456789abcdef";
  const unsigned char* in = static_cast<const unsigned char*>(data);
  std::string text;
  text.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    // High nibble first, so the byte 0x3a becomes "3a".
    text.push_back(kHex[in[i] >> 4]);
    text.push_back(kHex[in[i] & 0x0f]);
  }
  return text;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  // Both letter cases give 10 to 15.
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace corvale
