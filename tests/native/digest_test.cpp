/*
 * Tests check the MD5 and SHA-256 code against known-answer vectors and against OpenSSL on random
 * inputs. They cover one-call digests, streaming contexts fed in random pieces, and context reuse
 * after Reset. The SHA-256 tests repeat for each compression engine, chosen through
 * AllowSha256ShaExtensions before a context is created, and skip the SHA extensions engine on
 * processors without it. HexDigest formatting and the exact range cleared by SecureWipe are
 * checked last.
 */
#include "core/hex_digest.h"
#include "core/md5.h"
#include "core/sha256.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace corvale {
namespace {

// Digests through the one-call API into a SecretBytes buffer and renders it as hex. A non-zero
// return code is recorded as a non-fatal failure, so the comparison that follows still runs.
std::string Md5Hex(const std::string& input) {
  SecretBytes digest;
  EXPECT_EQ(0, Md5Digest(input.data(), input.size(), &digest));
  return HexDigest(digest.data(), digest.size());
}

std::string Sha256Hex(const std::string& input) {
  SecretBytes digest;
  EXPECT_EQ(0, Sha256Digest(input.data(), input.size(), &digest));
  return HexDigest(digest.data(), digest.size());
}

// Reference digest from OpenSSL's one-shot EVP_Digest, which returns 1 on success. EVP_MAX_MD_SIZE
// is large enough for any algorithm, and size receives the actual length: 16 for MD5, 32 for
// SHA-256.
std::string OpenSslHex(const EVP_MD* md, const std::string& input) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EXPECT_EQ(1, EVP_Digest(input.data(), input.size(), digest, &size, md, nullptr));
  return HexDigest(digest, size);
}

// Keeps the low 8 bits of each 32-bit draw. The generator is passed by pointer so successive calls
// continue one sequence and a test depends only on its seed.
std::string RandomBytes(std::mt19937* random, size_t size) {
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>((*random)() & 0xff);
  return bytes;
}

// Lengths around every block and padding boundary, then some larger ones.
std::vector<size_t> InterestingLengths() {
  // Every length from 0 to 200 puts the message end at each position within a 64-byte block. This
  // covers the 56-byte point past which the 8-byte length no longer fits and padding spills into
  // another block.
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 200; ++n) lengths.push_back(n);
  const size_t more[] = {255, 256, 447, 448, 511, 512, 1000, 1023, 1024, 1025, 4096, 65537};
  lengths.insert(lengths.end(), std::begin(more), std::end(more));
  return lengths;
}

// The last two inputs, 62 and 80 bytes, leave no room for the length field in the first block and
// so need a second padded block.
TEST(Md5Digest, Rfc1321TestSuite) {
  EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", Md5Hex(""));
  EXPECT_EQ("0cc175b9c0f1b6a831c399e269772661", Md5Hex("a"));
  EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", Md5Hex("abc"));
  EXPECT_EQ("f96b697d7cb7938d525a2f31aaf161d0", Md5Hex("message digest"));
  EXPECT_EQ("c3fcd3d76192e4007dfb496cca67e13b", Md5Hex("abcdefghijklmnopqrstuvwxyz"));
  EXPECT_EQ("d174ab98d277d9f5a5611c2c9f419d9f",
            Md5Hex("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"));
  EXPECT_EQ("57edf4a22be3c955ac49da2e2107b67a",
            Md5Hex("1234567890123456789012345678901234567890123456789012345678901234567890"
                   "1234567890"));
}

TEST(Sha256Digest, Fips180Examples) {
  EXPECT_EQ("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", Sha256Hex(""));
  EXPECT_EQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", Sha256Hex("abc"));
  EXPECT_EQ("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
            Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"));
  EXPECT_EQ("cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1",
            Sha256Hex("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmn"
                      "hijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu"));
  // A million bytes run the compression over many full blocks before the final padded one.
  EXPECT_EQ("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
            Sha256Hex(std::string(1000000, 'a')));
}

TEST(Digests, MatchOpenSslOnRandomInputsOfManyLengths) {
  // ASSERT stops at the first mismatching length, and the message names that length.
  std::mt19937 random(20261212);
  for (size_t length : InterestingLengths()) {
    std::string input = RandomBytes(&random, length);
    ASSERT_EQ(OpenSslHex(EVP_md5(), input), Md5Hex(input)) << "length " << length;
    ASSERT_EQ(OpenSslHex(EVP_sha256(), input), Sha256Hex(input)) << "length " << length;
  }
}

// Absorbing in uneven pieces must give the one-call result: the buffered
// partial block is where a streaming context goes wrong.
TEST(Digests, StreamingInRandomPiecesMatchesOneCall) {
  // The same seed gives the same lengths and bytes every run. Both contexts get identical pieces,
  // so one loop covers both algorithms.
  std::mt19937 random(7);
  for (size_t length : InterestingLengths()) {
    std::string input = RandomBytes(&random, length);
    Md5Context md5;
    Sha256Context sha;
    for (size_t at = 0; at < input.size();) {
      // Pieces of 0 to 149 bytes, clamped to what remains. Zero-length updates must change
      // nothing. Larger pieces cross one or two block boundaries in a single call, while small
      // ones leave a partial block buffered between calls.
      size_t piece = std::min<size_t>(random() % 150, input.size() - at);
      md5.Update(input.data() + at, piece);
      sha.Update(input.data() + at, piece);
      at += piece;
    }
    unsigned char md5_digest[kMd5DigestSize];
    unsigned char sha_digest[kSha256DigestSize];
    md5.Finish(md5_digest);
    sha.Finish(sha_digest);
    ASSERT_EQ(Md5Hex(input), HexDigest(md5_digest, sizeof(md5_digest))) << "length " << length;
    ASSERT_EQ(Sha256Hex(input), HexDigest(sha_digest, sizeof(sha_digest))) << "length " << length;
  }
}

// Reset after Finish must start a fresh computation, leaving no trace of "xyz" in the digest of
// "abc".
TEST(Digests, ContextIsReusableAfterReset) {
  Sha256Context context;
  context.Update("xyz", 3);
  unsigned char digest[kSha256DigestSize];
  context.Finish(digest);
  context.Reset();
  context.Update("abc", 3);
  context.Finish(digest);
  EXPECT_EQ(Sha256Hex("abc"), HexDigest(digest, sizeof(digest)));
}

// Both compression codes on the same vectors: the portable one forced
// through the seam, and the SHA extensions where this processor has them.
class Sha256EngineTest : public ::testing::TestWithParam<Sha256Engine> {
 protected:
  // Skips the hardware case when the processor lacks SHA extensions. Otherwise it sets the engine
  // for contexts created from here on, then asserts that the choice took, so the cases below
  // really run on the parameter's engine.
  void SetUp() override {
    if (GetParam() == kSha256ShaExtensions && !ProcessorHasShaExtensions()) {
      GTEST_SKIP() << "this processor has no SHA extensions";
    }
    AllowSha256ShaExtensions(GetParam() == kSha256ShaExtensions);
    ASSERT_EQ(GetParam(), Sha256EngineInUse());
  }
  // Allowing the extensions again restores the normal selection for later tests, even after a
  // failure.
  void TearDown() override { AllowSha256ShaExtensions(true); }
};

TEST_P(Sha256EngineTest, Fips180Examples) {
  const struct {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmn"
       "hijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.digest, Sha256Hex(c.input)) << "length " << c.input.size();
}

TEST_P(Sha256EngineTest, MatchesOpenSslOnRandomLengths) {
  // Different seeds give each engine instance its own random inputs.
  std::mt19937 random(GetParam() == kSha256Portable ? 11 : 12);
  for (int round = 0; round < 300; ++round) {
    // Random lengths from 0 to 4999 bytes.
    std::string input = RandomBytes(&random, random() % 5000);
    ASSERT_EQ(OpenSslHex(EVP_sha256(), input), Sha256Hex(input)) << "length " << input.size();
  }
  for (size_t length : InterestingLengths()) {
    std::string input = RandomBytes(&random, length);
    ASSERT_EQ(OpenSslHex(EVP_sha256(), input), Sha256Hex(input)) << "length " << length;
  }
}

// The name generator labels the instances Portable and ShaExtensions in test output.
INSTANTIATE_TEST_SUITE_P(Engines, Sha256EngineTest, ::testing::Values(kSha256Portable, kSha256ShaExtensions),
                         [](const ::testing::TestParamInfo<Sha256Engine>& info) {
                           return std::string(info.param == kSha256Portable ? "Portable" : "ShaExtensions");
                         });

// The two block functions on the same runs of blocks from arbitrary
// states, not only from the initial one.
TEST(Sha256Engines, BlockFunctionsAgreeFromAnyState) {
  // Starting from a random eight-word state instead of the standard initial values tests the raw
  // block functions alone. Both get copies of the same state and the same 1 to 9 blocks of 64
  // bytes, and must leave identical words.
  if (!ProcessorHasShaExtensions()) GTEST_SKIP() << "this processor has no SHA extensions";
  std::mt19937 random(3);
  for (int round = 0; round < 200; ++round) {
    uint32_t portable[8];
    for (uint32_t& word : portable) word = static_cast<uint32_t>(random());
    uint32_t hardware[8];
    // Copying makes the two states equal before either block function updates its copy in place.
    std::memcpy(hardware, portable, sizeof(hardware));
    size_t count = 1 + random() % 9;
    std::string blocks = RandomBytes(&random, count * 64);
    const unsigned char* data = reinterpret_cast<const unsigned char*>(blocks.data());
    Sha256BlocksPortable(portable, data, count);
    Sha256BlocksShaExtensions(hardware, data, count);
    ASSERT_EQ(0, std::memcmp(portable, hardware, sizeof(portable))) << "round " << round;
  }
}

// A context keeps the code it was reset with, so the seam applies from
// the next context on and never changes one mid-stream.
TEST(Sha256Engines, SeamTakesEffectForNewContexts) {
  // Switching off and back on shows that Sha256EngineInUse follows the latest setting. With
  // extensions allowed, the choice depends on the processor.
  AllowSha256ShaExtensions(false);
  EXPECT_EQ(kSha256Portable, Sha256EngineInUse());
  AllowSha256ShaExtensions(true);
  EXPECT_EQ(ProcessorHasShaExtensions() ? kSha256ShaExtensions : kSha256Portable, Sha256EngineInUse());
}

TEST(HexDigest, LowerCaseTwoDigitsPerByte) {
  // 0x00 and 0x0f show that leading zeros are kept, and 0xa0 and 0xff show lower-case letters.
  const unsigned char bytes[] = {0x00, 0x0f, 0xa0, 0xff, 0x5c};
  EXPECT_EQ("000fa0ff5c", HexDigest(bytes, sizeof(bytes)));
  EXPECT_EQ("", HexDigest(bytes, 0));
}

TEST(SecureWipe, ZeroesTheWholeRangeOnly) {
  unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Clears four bytes starting at offset 2; the two bytes on each side must keep their values.
  SecureWipe(bytes + 2, 4);
  const unsigned char expected[8] = {1, 2, 0, 0, 0, 0, 7, 8};
  EXPECT_EQ(0, memcmp(expected, bytes, sizeof(bytes)));
  SecureWipe(nullptr, 4);  // tolerated
}

}  // namespace
}  // namespace corvale
