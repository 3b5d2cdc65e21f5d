// The machine side of operator signatures under Wine: CryptoAPI checks
// signatures OpenSSL made (tests/data/operator_keys, signed with openssl
// dgst -sha256 -sign), and the pins are read from the real registry.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/base64.h"
#include "core/operator_signature.h"
#include "core/text_util.h"
#include "core/win/registry.h"
#include "core/win/site_keys.h"
#include "tests/win/support/test_files.h"
#include "tests/win/support/test_paths.h"

namespace corvale {
namespace {

const char kGuid[] = "{9d2f4b61-0c3e-4a7d-8e15-b6a2c4d8f0e3}";

// Reads a fixture from the operator_keys folder beside the test binary. The tests treat an empty
// result as a missing file.
std::string KeyFile(const std::string& name) {
  return test_support::ReadWholeFile(test_support::BinaryDirectory() + "\\operator_keys\\" + name);
}

TEST(SiteKeysTest, CryptoApiVerifiesOpenSslSignatures) {
  const std::string message = KeyFile("message.txt");
  const std::string signature = KeyFile("message_site_3072.sig");
  const std::string key = KeyFile("site_3072.pub.der");
  ASSERT_FALSE(message.empty());
  // 384 bytes is 3072 bits, the modulus size of site_3072, so any other length means the wrong
  // fixture was read.
  ASSERT_EQ(384u, signature.size());
  EXPECT_TRUE(VerifyWithCryptoApi(key, message, signature));

  std::string flipped_signature = signature;
  // XOR with 0x01 changes one bit of byte 100.
  flipped_signature[100] ^= 0x01;
  std::string flipped_message = message;
  // Changes one bit (0x20) of the second-to-last byte of the message.
  flipped_message[flipped_message.size() - 2] ^= 0x20;
  // Each case changes one input of the valid triple above, and every case must be refused.
  // Reversing the signature gives the little-endian order CryptoAPI uses natively, and that is
  // refused, so the verifier expects the big-endian bytes OpenSSL writes. A 1024-bit key is
  // refused even with its own valid signature.
  struct Case {
    const char* what;
    std::string key;
    std::string message;
    std::string signature;
  } cases[] = {
      {"one bit of the signature flipped", key, message, flipped_signature},
      {"one bit of the message flipped", key, flipped_message, signature},
      {"another key", KeyFile("next_2048.pub.der"), message, signature},
      {"signature cut short", key, message, signature.substr(1)},
      {"signature bytes in CryptoAPI's own order", key, message, std::string(signature.rbegin(), signature.rend())},
      {"a 1024-bit key, its own valid signature", KeyFile("weak_1024.pub.der"), message,
       KeyFile("message_weak_1024.sig")},
      {"key that is no DER", "not a key", message, signature},
      {"empty key", "", message, signature},
      {"empty signature", key, message, ""},
  };
  // `what` names the failing case in the test output.
  for (const Case& c : cases) EXPECT_FALSE(VerifyWithCryptoApi(c.key, c.message, c.signature)) << c.what;
}

class SiteKeysRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  // Deletes both pin values and the require flag in the 32-bit view, the view the pins are read
  // from. The results are ignored because the values are often absent.
  static void Clear() {
    RegDeleteValue(kSiteKeysKey, kGuid, 32);
    RegDeleteValue(kSiteKeysKey, std::string(kGuid) + kSecondKeySuffix, 32);
    RegDeleteValue(kProductKey, kRequireSiteKeysValue, 32);
  }
  // The Base64 text of a DER key, which is the form a pin value holds in the registry.
  static std::string Pinned(const std::string& der) {
    std::string text;
    Base64Encode(der.data(), der.size(), &text);
    return text;
  }
};

TEST_F(SiteKeysRegistryTest, PinsComeFromTheThirtyTwoBitView) {
  SitePins none = ReadSitePins(kGuid);
  EXPECT_FALSE(none.pinned);
  EXPECT_FALSE(none.require_keys);

  // Long values (a 3072-bit key is 564 characters) are read whole, the GUID
  // in any letter case, the second value too.
  std::string site = Pinned(KeyFile("site_3072.pub.der"));
  std::string next = Pinned(KeyFile("next_2048.pub.der"));
  ASSERT_EQ(0, RegWriteString(HKEY_LOCAL_MACHINE, kSiteKeysKey, kGuid, site, 32));
  ASSERT_EQ(0, RegWriteString(HKEY_LOCAL_MACHINE, kSiteKeysKey, std::string(kGuid) + ".2", next, 32));
  // An upper-cased GUID still finds the value stored under the lower-case name.
  SitePins pins = ReadSitePins(ToUpperText(kGuid));
  EXPECT_TRUE(pins.pinned);
  ASSERT_EQ(2u, pins.keys.size());
  EXPECT_EQ(KeyFile("site_3072.pub.der"), pins.keys[0]);
  // keys[0] comes from the plain value and keys[1] from the second value.
  EXPECT_EQ(KeyFile("next_2048.pub.der"), pins.keys[1]);

  // Not in the 64-bit view.
  Clear();
  ASSERT_EQ(0, RegWriteString(HKEY_LOCAL_MACHINE, kSiteKeysKey, kGuid, site, 64));
  // A pin that exists only in the 64-bit view is not seen.
  EXPECT_FALSE(ReadSitePins(kGuid).pinned);
  RegDeleteValue(kSiteKeysKey, kGuid, 64);

  // A value that holds no key still pins the site (and so refuses it).
  ASSERT_EQ(0, RegWriteString(HKEY_LOCAL_MACHINE, kSiteKeysKey, kGuid, "*", 32));
  pins = ReadSitePins(kGuid);
  EXPECT_TRUE(pins.pinned);
  // The site counts as pinned even though the value holds no usable key.
  EXPECT_TRUE(pins.keys.empty());

  // The require flag does not depend on the GUID. The value 1 sets require_keys even for a name
  // that is not a GUID, while pinned stays false.
  ASSERT_EQ(0, RegWriteDword(kProductKey, kRequireSiteKeysValue, 1, 32));
  EXPECT_TRUE(ReadSitePins("not a guid").require_keys);
  EXPECT_FALSE(ReadSitePins("not a guid").pinned);
  // The value 2 does not count as set.
  ASSERT_EQ(0, RegWriteDword(kProductKey, kRequireSiteKeysValue, 2, 32));
  EXPECT_FALSE(ReadSitePins(kGuid).require_keys);
}

}  // namespace
}  // namespace corvale
