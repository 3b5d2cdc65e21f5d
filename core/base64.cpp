#include "core/base64.h"

#include <cstdint>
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

// The same values already moved to their place in a group's 24 bits, one
// table per position in the group, with kNotSymbol for any other byte: a
// group of four ordinary symbols is four loads and three ORs.
const uint32_t kNotSymbol = 0x80000000u;
struct GroupTables {
  uint32_t at[4][256];
  constexpr GroupTables() : at() {
    for (int position = 0; position < 4; ++position) {
      for (int c = 0; c < 256; ++c) {
        int value = kSymbols.value[c];
        at[position][c] = value < 0 ? kNotSymbol : static_cast<uint32_t>(value) << (18 - 6 * position);
      }
    }
  }
};
constexpr GroupTables kGroups;

inline uint32_t GroupBits(const unsigned char* p) {
  return kGroups.at[0][p[0]] | kGroups.at[1][p[1]] | kGroups.at[2][p[2]] | kGroups.at[3][p[3]];
}

inline void StoreGroup(uint32_t bits, unsigned char* out) {
  out[0] = static_cast<unsigned char>(bits >> 16);
  out[1] = static_cast<unsigned char>(bits >> 8);
  out[2] = static_cast<unsigned char>(bits);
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

int Base64DecodeInto(const char* text, size_t size, Base64LineBreaks line_breaks, unsigned char* out,
                     size_t* written_out) {
  const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
  size_t written = 0;
  int group[4];
  int count = 0;
  int padding = 0;
  size_t i = 0;
  while (i < size) {
    if (count == 0 && padding == 0) {
      // Whole groups of ordinary symbols, two at a time, then one; a line
      // break, padding or a stray byte is left to the careful walk below.
      while (i + 8 <= size) {
        uint32_t first = GroupBits(in + i);
        uint32_t second = GroupBits(in + i + 4);
        if ((first | second) & kNotSymbol) break;
        StoreGroup(first, out + written);
        StoreGroup(second, out + written + 3);
        written += 6;
        i += 8;
      }
      if (i + 4 <= size) {
        uint32_t bits = GroupBits(in + i);
        if ((bits & kNotSymbol) == 0) {
          StoreGroup(bits, out + written);
          written += 3;
          i += 4;
          continue;
        }
      }
      if (i >= size) break;
    }
    unsigned char c = in[i++];
    int value = kSymbols.value[c];
    if (value < 0) {
      if (c == '\n') continue;
      if (c == '\r') {
        if (line_breaks == kBase64IgnoreEveryLineBreak) continue;
        if (i < size && in[i] == '\n') {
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
    unsigned char* bytes = out + written;
    bytes[0] = static_cast<unsigned char>((group[0] << 2) | (group[1] >> 4));
    if (padding < 2) bytes[1] = static_cast<unsigned char>(((group[1] & 0x0f) << 4) | (group[2] >> 2));
    if (padding < 1) bytes[2] = static_cast<unsigned char>(((group[2] & 0x03) << 6) | group[3]);
    written += 3 - padding;
    count = 0;
  }
  if (count != 0 || written == 0) return 1;
  *written_out = written;
  return 0;
}

int Base64Decode(const std::string& text, std::string* bytes) {
  bytes->clear();
  try {
    // Written in place and cut to length at the end.
    bytes->resize(Base64DecodedSizeLimit(text.size()));
  } catch (const std::bad_alloc&) {
    bytes->clear();
    return 2;
  }
  size_t written = 0;
  if (Base64DecodeInto(text.data(), text.size(), kBase64SkipLineBreaks,
                       reinterpret_cast<unsigned char*>(&(*bytes)[0]), &written) != 0) {
    bytes->clear();
    return 1;
  }
  bytes->resize(written);
  return 0;
}

}  // namespace corvale
