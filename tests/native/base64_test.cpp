#include "core/base64.h"
#include "core/url_encode.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>

namespace corvale {
namespace {

std::string Encode(const std::string& bytes) {
  std::string text;
  EXPECT_EQ(0, Base64Encode(bytes.data(), bytes.size(), &text));
  return text;
}

TEST(Base64Encode, Rfc4648VectorsAndEmptyInput) {
  EXPECT_EQ("Zg==", Encode("f"));
  EXPECT_EQ("Zm8=", Encode("fo"));
  EXPECT_EQ("Zm9v", Encode("foo"));
  EXPECT_EQ("Zm9vYg==", Encode("foob"));
  EXPECT_EQ("Zm9vYmE=", Encode("fooba"));
  EXPECT_EQ("Zm9vYmFy", Encode("foobar"));
  EXPECT_EQ("+/8=", Encode("\xfb\xff"));  // both non-letter symbols
  std::string text = "left over";
  EXPECT_EQ(1, Base64Encode("", 0, &text));
  EXPECT_EQ("", text);
}

struct DecodeCase {
  const char* text;
  int result;
  const char* bytes;
};

TEST(Base64Decode, LenientOnLineBreaksStrictOnPadding) {
  const DecodeCase cases[] = {
      {"Zm9vYmFy", 0, "foobar"},
      {"Zm9vYg==", 0, "foob"},        // two padding symbols: one final byte
      {"Zm9vYmE=", 0, "fooba"},       // one padding symbol: two final bytes
      {"Zm\n9v\r\nYm\nFy\n", 0, "foobar"},
      {"\r\nZm9v\r\n", 0, "foo"},
      {"Zm9vYg=\n=", 0, "foob"},      // a line break between the padding symbols
      {"Zm9v\rYmFy", 1, ""},          // a lone carriage return
      {"Zm9vYmFy\r", 1, ""},
      {"Zm9vY===", 1, ""},            // a third padding symbol
      {"Zm9vYg==Zm9v", 1, ""},        // a symbol after padding
      {"Zg=a", 1, ""},
      {"Zm9vY", 1, ""},               // incomplete final group
      {"Zm9vYmE", 1, ""},
      {"Zg=", 1, ""},
      {"", 1, ""},                    // empty result
      {"\n\r\n", 1, ""},
      {"====", 1, ""},
      {"Zm9v Ym", 1, ""},             // outside the alphabet
      {"Zm9v\tYmFy", 1, ""},
      {"Zm9-", 1, ""},
      {"Zm9v\x80Ymmm", 1, ""},
  };
  for (const DecodeCase& c : cases) {
    std::string bytes = "left over";
    EXPECT_EQ(c.result, Base64Decode(c.text, &bytes)) << c.text;
    EXPECT_EQ(c.bytes, bytes) << c.text;
  }
}

TEST(Base64Decode, DecodedTextIsZeroTerminated) {
  std::string bytes;
  ASSERT_EQ(0, Base64Decode("QUJD", &bytes));
  EXPECT_EQ(3u, bytes.size());
  EXPECT_EQ('\0', bytes.c_str()[3]);
}

TEST(Base64, MatchesOpenSslAndRoundTripsRandomBytes) {
  std::mt19937 random(42);
  for (size_t length = 1; length <= 300; ++length) {
    std::string bytes(length, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xff);
    std::string reference(4 * ((length + 2) / 3) + 1, '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&reference[0]),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(length));
    reference.resize(written);
    std::string text;
    ASSERT_EQ(0, Base64Encode(bytes.data(), bytes.size(), &text));
    ASSERT_EQ(reference, text) << "length " << length;
    std::string decoded;
    ASSERT_EQ(0, Base64Decode(text, &decoded));
    ASSERT_EQ(bytes, decoded) << "length " << length;
  }
}

// The decoding rules walked one character at a time, as written: what the
// decoder's group-at-a-time fast path must agree with.
int ReferenceDecode(const std::string& text, std::string* bytes) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  bytes->clear();
  int group[4];
  int count = 0;
  int padding = 0;
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n') continue;
    if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') {
        ++i;
        continue;
      }
      return 1;
    }
    int value = 0;
    if (c == '=') {
      if (++padding > 2) return 1;
    } else {
      std::string::size_type at = alphabet.find(c);
      if (at == std::string::npos || padding > 0) return 1;
      value = static_cast<int>(at);
    }
    group[count++] = value;
    if (count < 4) continue;
    unsigned triple = (group[0] << 18) | (group[1] << 12) | (group[2] << 6) | group[3];
    const char three[3] = {static_cast<char>(triple >> 16), static_cast<char>(triple >> 8),
                           static_cast<char>(triple)};
    out.append(three, 3 - padding);
    count = 0;
  }
  if (count != 0 || out.empty()) return 1;
  *bytes = out;
  return 0;
}

// Valid texts of every length, then damaged ones: line breaks of both
// kinds, padding and stray bytes dropped in anywhere, so that a group the
// fast path reads whole and one it must leave to the careful walk are both
// met at every position.
TEST(Base64Decode, AgreesWithTheCharacterByCharacterRules) {
  std::mt19937 random(1812);
  const std::string noise[] = {"\n", "\r\n", "\r", "=", "==", "*", "\x80", " ", "A", "\0"};
  for (int round = 0; round < 4000; ++round) {
    std::string bytes(1 + random() % 80, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xff);
    std::string text = Encode(bytes);
    int damage = round % 4 == 0 ? 0 : 1 + random() % 3;
    for (int d = 0; d < damage; ++d) {
      const std::string& piece = noise[random() % (sizeof(noise) / sizeof(noise[0]))];
      text.insert(random() % (text.size() + 1), piece);
    }
    std::string expected;
    int expected_result = ReferenceDecode(text, &expected);
    std::string decoded = "left over";
    ASSERT_EQ(expected_result, Base64Decode(text, &decoded)) << round;
    ASSERT_EQ(expected, decoded) << round;
    if (damage == 0) {
      ASSERT_EQ(bytes, decoded);
    }
  }
}

TEST(UrlEncode, OnlyLettersAndDigitsPass) {
  const struct {
    std::string in;
    const char* out;
  } cases[] = {
      {"AZaz09", "AZaz09"},
      {"a b", "a%20b"},
      {"-._~", "%2D%2E%5F%7E"},
      {"http://h/x?y=1&z", "http%3A%2F%2Fh%2Fx%3Fy%3D1%26z"},
      {"\xed\x95\x9c", "%ED%95%9C"},
      {std::string("\0\n", 2), "%00%0A"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string text = "left over";
    EXPECT_EQ(0, UrlEncode(c.in.data(), c.in.size(), &text));
    EXPECT_EQ(c.out, text);
  }
}

}  // namespace
}  // namespace corvale
