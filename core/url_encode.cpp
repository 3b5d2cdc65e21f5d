/*
 * Percent-encodes raw bytes into a text, keeping only ASCII letters and digits unchanged.
 */
#include "core/url_encode.h"

#include <new>

namespace corvale {

int UrlEncode(const void* data, size_t size, std::string* text) {
  static const char kHex[] = "0123456789ABCDEF";
  text->clear();
  const unsigned char* in = static_cast<const unsigned char*>(data);
  try {
    // Three output bytes per input byte is the worst case, so one reservation covers the whole
    // loop.
    text->reserve(size * 3);
    for (size_t i = 0; i < size; ++i) {
      unsigned char c = in[i];
      bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      if (plain) {
        text->push_back(static_cast<char>(c));
      } else {
        text->push_back('%');
        // High nibble first: a space (0x20) becomes "%20".
        text->push_back(kHex[c >> 4]);
        text->push_back(kHex[c & 0x0f]);
      }
    }
  } catch (const std::bad_alloc&) {
    // On failure the text is empty, never partly filled.
    text->clear();
    return 1;
  }
  return 0;
}

}  // namespace corvale
