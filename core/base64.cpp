#include "core/base64.h"

#include <new>

namespace corvale {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of every byte: its place in the alphabet, -1 for any other byte. A
// table, because decoding asks once per character of envelopes of any size.
struct SymbolTable {
  signed char value[256];
  constexpr SymbolTable() : value() {
    for (int i = 0; i < 256; ++i) value[i] = -1;
    for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
  }
};
constexpr SymbolTable kSymbols;

int DecodeInto(const std::string& text, std::string* bytes) {
  // Written in place and cut to length at the end: at most three bytes for
  // every four characters.
  bytes->resize(text.size() / 4 * 3);
  size_t written = 0;
  int group[4];
  int count = 0;
  int padding = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    int value = kSymbols.value[c];
    if (value < 0) {
      if (c == '\n') continue;
      if (c == '\r') {
        if (i + 1 < text.size() && text[i + 1] == '\n') {
          ++i;
          continue;
        }
        return 1;
      }
      if (c != '=' || ++padding > 2) return 1;
      value = 0;
    } else if (padding > 0) {
      return 1;
    }
    group[count++] = value;
    if (count < 4) continue;
    // Padding can only close the last group, so the group's padding count is
    // the running one.
    char* out = &(*bytes)[written];
    out[0] = static_cast<char>((group[0] << 2) | (group[1] >> 4));
    if (padding < 2) out[1] = static_cast<char>(((group[1] & 0x0f) << 4) | (group[2] >> 2));
    if (padding < 1) out[2] = static_cast<char>(((group[2] & 0x03) << 6) | group[3]);
    written += 3 - padding;
    count = 0;
  }
  if (count != 0 || written == 0) return 1;
  bytes->resize(written);
  return 0;
}

}  // namespace

int Base64Encode(const void* data, size_t size, std::string* text) {
  text->clear();
  if (size == 0) return 1;
  const unsigned char* in = static_cast<const unsigned char*>(data);
  try {
    text->reserve((size + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
      unsigned long triple = (static_cast<unsigned long>(in[i]) << 16) |
                             (static_cast<unsigned long>(in[i + 1]) << 8) | in[i + 2];
      text->push_back(kAlphabet[(triple >> 18) & 0x3f]);
      text->push_back(kAlphabet[(triple >> 12) & 0x3f]);
      text->push_back(kAlphabet[(triple >> 6) & 0x3f]);
      text->push_back(kAlphabet[triple & 0x3f]);
    }
    size_t left = size - i;
    if (left > 0) {
      unsigned long triple = static_cast<unsigned long>(in[i]) << 16;
      if (left == 2) triple |= static_cast<unsigned long>(in[i + 1]) << 8;
      text->push_back(kAlphabet[(triple >> 18) & 0x3f]);
      text->push_back(kAlphabet[(triple >> 12) & 0x3f]);
      text->push_back(left == 2 ? kAlphabet[(triple >> 6) & 0x3f] : '=');
      text->push_back('=');
    }
  } catch (const std::bad_alloc&) {
    text->clear();
    return 2;
  }
  return 0;
}

int Base64Decode(const std::string& text, std::string* bytes) {
  bytes->clear();
  int result;
  try {
    result = DecodeInto(text, bytes);
  } catch (const std::bad_alloc&) {
    result = 2;
  }
  if (result != 0) bytes->clear();
  return result;
}

}  // namespace corvale
