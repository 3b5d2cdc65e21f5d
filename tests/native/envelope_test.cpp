/*
 * Tests cover the envelope format that carries a script: a clear or encrypted base64 block plus a
 * base64 signature block, each between marker strings. SealEnvelope builds envelopes and
 * OpenEnvelope checks and unwraps them. The helpers underneath (GUID parsing, key derivation,
 * script signature, XOR decryption, block extraction) are each checked against separate OpenSSL
 * computations. ReferenceOpen restates the opening as separate steps, so a randomized test can
 * compare it with the one-pass code on damaged envelopes. The last tests cover the URL signature
 * and its exact comparison.
 */
#include "core/base64.h"
#include "core/envelope.h"
#include "core/envelope_seal.h"
#include "core/guid_bytes.h"
#include "core/text_util.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace corvale {
namespace {

// The two GUID texts differ only in their last digit, so any check that tells them apart depends
// on the full value.
const char kSiteGuid[] = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
const char kOtherGuid[] = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FA}";
// The sample script has CRLF line ends and non-ASCII bytes, so round trips must keep raw bytes and
// line breaks unchanged.
const char kXml[] =
    "<?xml version=\"1.0\" encoding=\"euc-kr\"?>\r\n<setupinfo>\r\n"
    "  <module name=\"\xb0\xa1\" version=\"1,0,0,1\"/>\r\n</setupinfo>\r\n";

typedef std::vector<unsigned char> Bytes;

// Reference computations with OpenSSL, written from the rules independently
// of the product code.
Bytes Digest(const EVP_MD* md, const Bytes& input) {
  // Byte-vector form of EVP_Digest, which returns 1 on success.
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EXPECT_EQ(1, EVP_Digest(input.data(), input.size(), out, &size, md, nullptr));
  return Bytes(out, out + size);
}

// The buffer holds four characters per started three-byte group, plus one for the terminating zero
// that EVP_EncodeBlock writes. The returned count excludes that zero, so resize trims it. For 32
// bytes: 4*((32+2)/3)+1 = 45, written 44, ending in one '='.
std::string OpenSslBase64(const Bytes& bytes) {
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&text[0]), bytes.data(),
                                static_cast<int>(bytes.size()));
  text.resize(written);
  return text;
}

// Key chain: take d = SHA-256 of the text. Then take the MD5 of d's second 16 bytes and the MD5 of
// its first 16 bytes, in that order. Join those, append all 32 bytes of d, and hash the 64-byte
// result with SHA-256 to get the 32-byte key.
Bytes ReferenceKey(const std::string& text) {
  Bytes d = Digest(EVP_sha256(), Bytes(text.begin(), text.end()));
  Bytes m1 = Digest(EVP_md5(), Bytes(d.begin() + 16, d.end()));
  Bytes m2 = Digest(EVP_md5(), Bytes(d.begin(), d.begin() + 16));
  Bytes joined = m1;
  joined.insert(joined.end(), m2.begin(), m2.end());
  joined.insert(joined.end(), d.begin(), d.end());
  return Digest(EVP_sha256(), joined);
}

// Records a failure unless sealing returns kSealOk, but still returns whatever envelope was
// produced.
std::string Seal(const std::string& script, const std::string& guid, bool encrypt) {
  std::string envelope;
  EXPECT_EQ(kSealOk, SealEnvelope(script, guid, encrypt, &envelope));
  return envelope;
}

// The output is pre-filled with text, so the tests can see that OpenEnvelope replaces it and
// clears it on failure.
int Open(const std::string& envelope, const std::string& guid, std::string* script) {
  *script = "left over";
  return OpenEnvelope(envelope, guid, script);
}

// Cuts out a block with both markers included, from the first begin marker to the end of the first
// end marker; tests use it to build envelopes from parts of sealed ones. Both markers must be
// present, begin first.
std::string Block(const std::string& envelope, const char* begin, const char* end) {
  std::string::size_type from = envelope.find(begin);
  std::string::size_type to = envelope.find(end);
  return envelope.substr(from, to + std::strlen(end) - from);
}

// Bytes come out in the order the hex digits are written, and both letter cases parse. Any
// malformed text, including a stray trailing blank or wrong brackets, returns false and zeroes the
// output.
TEST(GuidTextToBytes, WrittenOrderForWellFormedTextsZerosOtherwise) {
  const unsigned char expected[16] = {0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f, 0x60, 0x71,
                                      0x82, 0x93, 0xa4, 0xb5, 0xc6, 0xd7, 0xe8, 0xf9};
  unsigned char bytes[16];
  EXPECT_TRUE(GuidTextToBytes(kSiteGuid, bytes));
  EXPECT_EQ(0, std::memcmp(expected, bytes, 16));
  EXPECT_TRUE(GuidTextToBytes(ToLowerText(kSiteGuid), bytes));
  EXPECT_EQ(0, std::memcmp(expected, bytes, 16));

  const unsigned char zeros[16] = {0};
  const char* malformed[] = {
      "",
      "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9",    // no braces
      "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9",   // no closing brace
      "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9} ",  // trailing blank
      "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F}",   // a digit short
      "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FG}",  // not hexadecimal
      "{0A1B2C3D-4E5F-6071-8293+A4B5C6D7E8F9}",
      "{0A1B2C3D4-E5F-6071-8293-A4B5C6D7E8F9}",
      "(0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9)",
      "not a guid",
  };
  for (const char* text : malformed) {
    // Filling with 0x55 first proves that the zeros come from the call.
    std::memset(bytes, 0x55, sizeof(bytes));
    EXPECT_FALSE(GuidTextToBytes(text, bytes)) << text;
    EXPECT_EQ(0, std::memcmp(zeros, bytes, 16)) << text;
  }
}

TEST(DeriveKey, MatchesTheDigestChain) {
  // The inputs are an empty text, a GUID, a URL and 1000 bytes of 0xff; each must match the
  // reference chain exactly.
  const std::string texts[] = {"", kSiteGuid, "https://modules.example.com/",
                               std::string(1000, '\xff')};
  for (const std::string& text : texts) {
    SecretBytes key;
    ASSERT_EQ(0, DeriveKey(text, &key));
    EXPECT_EQ(ReferenceKey(text), Bytes(key.begin(), key.end())) << text;
  }
}

// The signed bytes are the script, then a fixed 16-byte GUID, then the site GUID bytes. Their
// SHA-256 in base64 is 44 characters ending in a single '='.
TEST(ComputeScriptSignature, HashOfScriptAndBothGuidsInWrittenOrder) {
  const unsigned char envelope_guid[16] = {0x4f, 0x2c, 0x9a, 0x61, 0x7b, 0x3e, 0x4d, 0x58,
                                           0xa0, 0xc2, 0x6e, 0x91, 0xb5, 0xd7, 0xf3, 0x84};
  const unsigned char site_guid[16] = {0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f, 0x60, 0x71,
                                       0x82, 0x93, 0xa4, 0xb5, 0xc6, 0xd7, 0xe8, 0xf9};
  std::string script = kXml;
  Bytes buffer(script.begin(), script.end());
  buffer.insert(buffer.end(), envelope_guid, envelope_guid + 16);
  buffer.insert(buffer.end(), site_guid, site_guid + 16);
  std::string signature;
  ASSERT_EQ(0, ComputeScriptSignature(script.data(), script.size(), kSiteGuid, &signature));
  EXPECT_EQ(OpenSslBase64(Digest(EVP_sha256(), buffer)), signature);
  EXPECT_EQ(44u, signature.size());
  EXPECT_EQ('=', signature.back());

  // A text that is not a GUID counts as 16 zero bytes.
  buffer.resize(script.size() + 16);
  // Keeps the script and the fixed GUID, and replaces the site GUID part with 16 zeros.
  buffer.insert(buffer.end(), 16, 0);
  ASSERT_EQ(0, ComputeScriptSignature(script.data(), script.size(), "site-7", &signature));
  EXPECT_EQ(OpenSslBase64(Digest(EVP_sha256(), buffer)), signature);
}

// The padded length is a multiple of 32, at least 32. A size that is already a multiple above 32
// still gains a whole extra block: 32 stays 32, but 64 becomes 96. The output is one byte longer
// than the padding, with a zero at the end.
TEST(DecryptScript, PaddedLengthsAndKeyStream) {
  const struct {
    size_t size;
    size_t padded;
  } cases[] = {{0, 32}, {1, 32}, {32, 32}, {33, 64}, {63, 64}, {64, 96}, {65, 96}, {96, 128}};
  Bytes key = ReferenceKey(kSiteGuid);
  for (const auto& c : cases) {
    EXPECT_EQ(c.padded, PaddedScriptLength(c.size)) << c.size;
    // Zero bytes decrypt into the key stream itself, padding included.
    Bytes zeros(c.size, 0);
    SecretBytes buffer;
    ASSERT_EQ(0, DecryptScript(kSiteGuid, zeros.data(), zeros.size(), &buffer));
    ASSERT_EQ(c.padded + 1, buffer.size()) << c.size;
    // Decryption XORs with the 32-byte key repeated, so zero input gives back key[i % 32] at every
    // position, padding included.
    for (size_t i = 0; i < c.padded; ++i) ASSERT_EQ(key[i % 32], buffer[i]) << i;
    EXPECT_EQ(0, buffer[c.padded]);
  }
}

// The whole padded buffer is decrypted and the text is read up to the first zero. A plaintext
// encrypted without its terminating zero therefore picks up key bytes from the padding until a key
// byte is zero.
TEST(DecryptScript, PlaintextWithoutItsZeroByteRunsIntoKeyBytes) {
  std::string encrypted;
  ASSERT_EQ(0, EncryptScript(kSiteGuid, "abc", 3, &encrypted));
  SecretBytes buffer;
  ASSERT_EQ(0, DecryptScript(kSiteGuid, encrypted.data(), encrypted.size(), &buffer));
  Bytes key = ReferenceKey(kSiteGuid);
  std::string expected = "abc";
  // The expected tail is key bytes from index 3 until the first zero key byte or the end of the
  // 32-byte block.
  for (size_t i = 3; i < 32 && key[i] != 0; ++i) expected.push_back(static_cast<char>(key[i]));
  EXPECT_EQ(expected, std::string(reinterpret_cast<const char*>(buffer.data())));
  // Confirms that key[3] is non-zero, so this case really shows the run-on.
  EXPECT_GT(expected.size(), 3u);

  // With its zero byte the text reads back exactly.
  ASSERT_EQ(0, EncryptScript(kSiteGuid, "abc", 4, &encrypted));
  ASSERT_EQ(0, DecryptScript(kSiteGuid, encrypted.data(), encrypted.size(), &buffer));
  EXPECT_STREQ("abc", reinterpret_cast<const char*>(buffer.data()));
}

// Returns the text between the first begin marker and the first end marker, with CR and LF removed
// and other whitespace kept. With decode set, the block is base64-decoded and any failure gives an
// empty string. A missing marker gives an empty string, and an end marker before the begin marker
// lets the block run to the end of the text.
TEST(ExtractBlock, MarkersLineBreaksAndDecoding) {
  const struct {
    const char* text;
    bool decode;
    const char* block;
  } cases[] = {
      {"junk <B>Zm9v\r\nYmFy\n</E> junk", false, "Zm9vYmFy"},
      {"<B>Zm9v\r\nYmFy\n</E>", true, "foobar"},
      {"<B>\rZm\r\r9v\n\n</E>", true, "foo"},  // lone "\r" removed before decoding
      {"<B> Zm9v\t</E>", false, " Zm9v\t"},     // other whitespace stays
      {"<B> Zm9v</E>", true, ""},               // and fails the decode
      {"<B>Zm9v</E>", true, "foo"},
      {"<B>Zm9</E>", true, ""},
      {"<B></E>", false, ""},
      {"Zm9v</E>", false, ""},
      {"<B>Zm9v", false, ""},
      {"</E>x<B>Zm9v\nYmFy", false, "Zm9vYmFy"},  // end before begin: runs to the end
      {"<B>Zm9v</E><B>YmFy</E>", true, "foo"},    // first occurrences
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.block, ExtractBlock(c.text, "<B>", "</E>", c.decode)) << c.text;
  }
}

TEST(OpenEnvelope, SealedScriptsComeBackByteExact) {
  // Each script must survive both sealing modes byte for byte.
  std::vector<std::string> scripts = {kXml, "x", "<a/>"};
  // Scripts whose length with the zero byte sits at and around the 32-byte
  // padding boundaries.
  for (size_t n : {30u, 31u, 32u, 33u, 62u, 63u, 64u, 65u, 1000u}) {
    // Each script is n characters long, so with its zero byte it takes n+1 bytes. That places them
    // on both sides of 32 and 64.
    scripts.push_back("<" + std::string(n - 3, 'q') + "/>");
  }
  for (const std::string& script : scripts) {
    for (bool encrypt : {true, false}) {
      std::string envelope = Seal(script, kSiteGuid, encrypt);
      // Which begin marker is present shows which mode the sealer used.
      EXPECT_NE(std::string::npos,
                envelope.find(encrypt ? kEncScriptBeginMarker : kScriptBeginMarker));
      std::string opened;
      ASSERT_EQ(kEnvelopeOk, Open(envelope, kSiteGuid, &opened)) << script.size();
      EXPECT_EQ(script, opened);
      // Line-break style and surrounding text do not matter.
      ASSERT_EQ(kEnvelopeOk,
                Open("HTTP junk\r\n" + ReplaceAll(envelope, "\n", "\r\n") + "tail", kSiteGuid,
                     &opened));
      EXPECT_EQ(script, opened);
    }
  }
}

// The key comes from the GUID text itself, so another GUID, or the same GUID in lower case,
// decrypts to different text and the signature check fails.
TEST(OpenEnvelope, EncryptedScriptNeedsTheSameGuidText) {
  std::string envelope = Seal(kXml, kSiteGuid, true);
  std::string opened;
  EXPECT_EQ(kEnvelopeBadSignature, Open(envelope, kOtherGuid, &opened));
  // On failure the output is cleared, not left holding the pre-filled text.
  EXPECT_EQ("", opened);
  // Same GUID bytes, other spelling: the key is derived from the text.
  EXPECT_EQ(kEnvelopeBadSignature, Open(envelope, ToLowerText(kSiteGuid), &opened));
  // A site text that is not a GUID is not rejected.
  ASSERT_EQ(kEnvelopeOk, Open(Seal(kXml, "site-7", true), "site-7", &opened));
  EXPECT_EQ(kXml, opened);
}

// A clear block that decodes is used even when an encrypted block comes first.
TEST(OpenEnvelope, ClearScriptWinsOverEncrypted) {
  std::string clear = Seal("<clear/>", kSiteGuid, false);
  std::string other = Seal("<encrypted/>", kSiteGuid, true);
  std::string enc_block = Block(other, kEncScriptBeginMarker, kEncScriptEndMarker);
  std::string opened;
  ASSERT_EQ(kEnvelopeOk, Open(enc_block + "\n" + clear, kSiteGuid, &opened));
  EXPECT_EQ("<clear/>", opened);
  // An encrypted block that could never be decrypted is not even looked at.
  ASSERT_EQ(kEnvelopeOk,
            Open(clear + kEncScriptBeginMarker + "!!" + kEncScriptEndMarker, kSiteGuid, &opened));
  EXPECT_EQ("<clear/>", opened);
}

// Missing signature, missing or empty script, and script blocks that fail base64 decoding all
// report kEnvelopeMissingBlock. A signature that does not match reports kEnvelopeBadSignature,
// while CR and LF inside the signature are removed before comparison.
TEST(OpenEnvelope, FailureCodes) {
  std::string sealed = Seal(kXml, kSiteGuid, true);
  std::string clear = Seal(kXml, kSiteGuid, false);
  std::string enc_block = Block(sealed, kEncScriptBeginMarker, kEncScriptEndMarker);
  std::string clear_block = Block(clear, kScriptBeginMarker, kScriptEndMarker);
  std::string signature_block = Block(sealed, kSignatureBeginMarker, kSignatureEndMarker);
  std::string signature = ExtractBlock(sealed, kSignatureBeginMarker, kSignatureEndMarker, false);
  std::string other_signature = ExtractBlock(Seal("<other/>", kSiteGuid, true),
                                             kSignatureBeginMarker, kSignatureEndMarker, false);
  std::string flipped = signature;
  // Changes one signature character to another valid base64 letter, so the block still reads and
  // only the match fails.
  flipped[5] = flipped[5] == 'A' ? 'B' : 'A';

  const struct {
    std::string envelope;
    int result;
  } cases[] = {
      {"", kEnvelopeMissingBlock},
      {enc_block, kEnvelopeMissingBlock},        // no signature
      {clear_block, kEnvelopeMissingBlock},
      {signature_block, kEnvelopeMissingBlock},  // no script
      {std::string(kScriptBeginMarker) + kScriptEndMarker + signature_block,
       kEnvelopeMissingBlock},  // empty script
      {std::string(kEncScriptBeginMarker) + "\n" + kEncScriptEndMarker + signature_block,
       kEnvelopeMissingBlock},
      {std::string(kEncScriptBeginMarker) + "Zm9v!mFy" + kEncScriptEndMarker + signature_block,
       kEnvelopeMissingBlock},  // not base64
      {std::string(kEncScriptBeginMarker) + "Zm9vYmE" + kEncScriptEndMarker + signature_block,
       kEnvelopeMissingBlock},  // incomplete group
      {std::string(kScriptBeginMarker) + "Zm9vYg=a" + kScriptEndMarker + signature_block,
       kEnvelopeMissingBlock},  // symbol after padding, and no encrypted block to fall back on
      {enc_block + kSignatureBeginMarker + kSignatureEndMarker, kEnvelopeMissingBlock},
      {enc_block + kSignatureBeginMarker + flipped + kSignatureEndMarker, kEnvelopeBadSignature},
      {enc_block + kSignatureBeginMarker + other_signature + kSignatureEndMarker,
       kEnvelopeBadSignature},
      {clear_block + kSignatureBeginMarker + other_signature + kSignatureEndMarker,
       kEnvelopeBadSignature},
      {enc_block + kSignatureBeginMarker + signature.substr(0, 20) + " " + signature.substr(20) +
           kSignatureEndMarker,
       kEnvelopeBadSignature},  // a blank inside the signature
      {enc_block + kSignatureBeginMarker + signature.substr(0, 20) + "\r\n" + signature.substr(20) +
           kSignatureEndMarker,
       kEnvelopeOk},  // a line break does not matter
  };
  for (const auto& c : cases) {
    std::string opened;
    EXPECT_EQ(c.result, Open(c.envelope, kSiteGuid, &opened)) << c.envelope;
    // Every failure code must leave the output empty.
    if (c.result != kEnvelopeOk) {
      EXPECT_EQ("", opened) << c.envelope;
    }
  }
}

// OpenEnvelope's steps as written, one after the other: extract each block
// into a copy with its line breaks removed, decode, decrypt into the padded
// buffer, read up to the first zero, hash script || GUID bytes, compare.
int ReferenceOpen(const std::string& envelope, const std::string& guid, std::string* script) {
  script->clear();
  // Mirrors ExtractBlock: a missing marker gives an empty block, an end marker before the begin
  // runs to the end, all CR and LF are removed, and a failed decode gives an empty string.
  auto extract = [&envelope](const char* begin, const char* end, bool decode) {
    std::string::size_type from = envelope.find(begin);
    std::string::size_type to = envelope.find(end);
    if (from == std::string::npos || to == std::string::npos) return std::string();
    from += std::strlen(begin);
    std::string block = to >= from ? envelope.substr(from, to - from) : envelope.substr(from);
    block = ReplaceAll(ReplaceAll(ReplaceAll(block, "\r\n", ""), "\r", ""), "\n", "");
    if (!decode) return block;
    std::string bytes;
    return Base64Decode(block, &bytes) == 0 ? bytes : std::string();
  };
  std::string text = extract(kScriptBeginMarker, kScriptEndMarker, true);
  std::string signature = extract(kSignatureBeginMarker, kSignatureEndMarker, false);
  // The signature is checked first; without it the script is never looked at.
  if (signature.empty()) return kEnvelopeMissingBlock;
  // The clear script counts only if it decoded to something; otherwise the encrypted block is
  // used.
  if (text.empty()) {
    std::string encrypted = extract(kEncScriptBeginMarker, kEncScriptEndMarker, true);
    if (encrypted.empty()) return kEnvelopeMissingBlock;
    size_t n = encrypted.size();
    // For example, 40 bytes pad to 64 and 64 bytes pad to 96, matching PaddedScriptLength.
    size_t padded = n <= 32 ? 32 : (n / 32 + 1) * 32;
    Bytes key = ReferenceKey(guid);
    // The extra zero byte past the padding makes c_str stop inside the buffer even when no
    // decrypted byte is zero.
    std::string buffer(padded + 1, '\0');
    std::memcpy(&buffer[0], encrypted.data(), n);
    for (size_t i = 0; i < padded; ++i) buffer[i] = static_cast<char>(buffer[i] ^ key[i % 32]);
    // The text ends at the first zero byte, so anything after it is neither returned nor signed.
    text = buffer.c_str();
  }
  Bytes signed_bytes(text.begin(), text.end());
  unsigned char guid_bytes[16];
  // The fixed envelope GUID bytes come first, then the site GUID bytes. A site text that is not a
  // GUID contributes 16 zeros, because GuidTextToBytes zeroes its output on failure.
  GuidTextToBytes(kEnvelopeGuid, guid_bytes);
  signed_bytes.insert(signed_bytes.end(), guid_bytes, guid_bytes + 16);
  GuidTextToBytes(guid, guid_bytes);
  signed_bytes.insert(signed_bytes.end(), guid_bytes, guid_bytes + 16);
  // Compares the base64 text exactly, so case and any leftover characters count.
  if (OpenSslBase64(Digest(EVP_sha256(), signed_bytes)) != signature) return kEnvelopeBadSignature;
  *script = text;
  return kEnvelopeOk;
}

// Sealed envelopes of many sizes, then damaged at random (line breaks,
// padding, stray and deleted characters, markers moved, blocks joined):
// the one-pass opening gives the same code and the same script as the
// steps taken one by one.
TEST(OpenEnvelope, AgreesWithTheStepByStepOpening) {
  // The rounds vary several things at once. Every fifth round opens with the other GUID, two
  // thirds are encrypted, and every seventh appends a second envelope. Every fourth round stays
  // undamaged; the others get 1 to 3 edits.
  std::mt19937 random(4242);
  // The noise includes line breaks of each kind, padding and non-base64 characters, and marker
  // strings that move block boundaries.
  const std::string noise[] = {"\n", "\r\n", "\r", "=", "*", " ", "A", std::string(kEncScriptEndMarker),
                               std::string(kScriptBeginMarker)};
  for (int round = 0; round < 1500; ++round) {
    std::string script = "<m>";
    size_t length = random() % 300;
    for (size_t i = 0; i < length; ++i) script += static_cast<char>('a' + random() % 26);
    script += "</m>";
    std::string guid = round % 5 == 0 ? std::string(kOtherGuid) : std::string(kSiteGuid);
    std::string envelope = Seal(script, kSiteGuid, round % 3 != 0);
    if (round % 7 == 0) envelope += Seal("<second/>", kSiteGuid, round % 2 == 0);
    int damage = round % 4 == 0 ? 0 : 1 + random() % 3;
    for (int d = 0; d < damage; ++d) {
      // Insertion may happen at the very end; deletion needs a position inside the text.
      size_t at = random() % (envelope.size() + 1);
      if (random() % 3 == 0 && at < envelope.size()) {
        envelope.erase(at, 1);
      } else {
        envelope.insert(at, noise[random() % (sizeof(noise) / sizeof(noise[0]))]);
      }
    }
    std::string expected;
    int expected_result = ReferenceOpen(envelope, guid, &expected);
    std::string opened;
    ASSERT_EQ(expected_result, Open(envelope, guid, &opened)) << round << "\n" << envelope;
    ASSERT_EQ(expected, opened) << round;
    // Only intact envelopes opened with the sealing GUID must also give back the original script.
    if (damage == 0 && guid == kSiteGuid) {
      ASSERT_EQ(script, opened) << round;
    }
  }
}

TEST(SealEnvelope, RefusesWhatCannotComeBackExactly) {
  // Pre-filled so the test can see the output cleared on refusal.
  std::string envelope = "left over";
  // An empty script would read back as a missing block, so sealing refuses it.
  EXPECT_EQ(kSealEmptyScript, SealEnvelope("", kSiteGuid, true, &envelope));
  EXPECT_EQ("", envelope);
  // The explicit length keeps the embedded zero, which would otherwise end the text early when
  // read back. Both sealing modes refuse it.
  EXPECT_EQ(kSealZeroByte, SealEnvelope(std::string("<a/>\0<b/>", 9), kSiteGuid, true, &envelope));
  EXPECT_EQ(kSealZeroByte, SealEnvelope(std::string("<a/>\0", 5), kSiteGuid, false, &envelope));
}

// The signature is the base64 of DeriveKey over the URL, cut at the first '/' after the scheme and
// authority. Path and query are ignored, while scheme, host letter case and port all count. Text
// without '//' gives 1, and an authority with no following '/' gives 2. A text starting with '//'
// is accepted.
TEST(MakeVerifyURLSignature, DependsOnSchemeHostAndPortOnly) {
  std::string base;
  ASSERT_EQ(0, MakeVerifyURLSignature("https://modules.example.com/", &base));
  Bytes key = ReferenceKey("https://modules.example.com/");
  EXPECT_EQ(OpenSslBase64(key), base);

  std::string signature;
  ASSERT_EQ(0, MakeVerifyURLSignature("https://modules.example.com/skellan/x?y=//z", &signature));
  EXPECT_EQ(base, signature);
  const char* others[] = {"http://modules.example.com/", "https://modules.example.com:8443/",
                          "https://Modules.example.com/", "https://modules.example.org/"};
  for (const char* url : others) {
    ASSERT_EQ(0, MakeVerifyURLSignature(url, &signature)) << url;
    EXPECT_NE(base, signature) << url;
  }

  signature = "left over";
  EXPECT_EQ(1, MakeVerifyURLSignature("modules.example.com/x", &signature));
  EXPECT_EQ("", signature);
  EXPECT_EQ(1, MakeVerifyURLSignature("", &signature));
  EXPECT_EQ(2, MakeVerifyURLSignature("https://modules.example.com", &signature));
  EXPECT_EQ(2, MakeVerifyURLSignature("https://", &signature));
  EXPECT_EQ(0, MakeVerifyURLSignature("//h/", &signature));
}

// Compares the signature derived from the URL with the given hash as exact text. A different port,
// a trailing newline, lower-cased base64, or a URL without the slash after the authority all fail.
TEST(VerifyServerUrl, ExactComparison) {
  std::string hash;
  ASSERT_EQ(0, MakeVerifyURLSignature("https://modules.example.com:8443/", &hash));
  EXPECT_TRUE(VerifyServerUrl("https://modules.example.com:8443/skellan/", hash));
  EXPECT_FALSE(VerifyServerUrl("https://modules.example.com/skellan/", hash));
  EXPECT_FALSE(VerifyServerUrl("https://modules.example.com:8443/", hash + "\n"));
  EXPECT_FALSE(VerifyServerUrl("https://modules.example.com:8443/", ToLowerText(hash)));
  EXPECT_FALSE(VerifyServerUrl("https://modules.example.com:8443", hash));
  EXPECT_FALSE(VerifyServerUrl("https://modules.example.com:8443", ""));
}

}  // namespace
}  // namespace corvale
