// The operator signature block, the signed message and the site trust
// decision, with RSA keys, signatures and verification from OpenSSL.
#include "core/operator_signature.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/base64.h"
#include "core/envelope.h"
#include "core/envelope_seal.h"
#include "core/text_util.h"

namespace corvale {
namespace {

const char kGuid[] = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
const char kOtherGuid[] = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FA}";
const char kServer[] = "https://Modules.Example.com:8443/corvale/";
const char kScript[] = "<SetupInfo><Module name=\"a\"/></SetupInfo>\n";
const int64_t kNow = 1781000000;  // 2026-06-09
const char kExpires[] = "expires=2030-01-01T00:00:00Z";
const char kOrigins[] = "origins=https://log.example.com/log/ http://serial.example.com:8080/";

// Test keys kept as files: making RSA keys takes seconds under the sanitizers.
EVP_PKEY* LoadKey(const char* name) {
  std::string path = std::string(CORVALE_TEST_DATA) + "/operator_keys/" + name;
  FILE* file = std::fopen(path.c_str(), "rb");
  EXPECT_NE(nullptr, file) << path;
  if (file == nullptr) return nullptr;
  EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
  std::fclose(file);
  EXPECT_NE(nullptr, key) << path;
  return key;
}

EVP_PKEY* SiteKey() {
  static EVP_PKEY* key = LoadKey("site_3072.pem");
  return key;
}
EVP_PKEY* NextKey() {
  static EVP_PKEY* key = LoadKey("next_2048.pem");
  return key;
}
EVP_PKEY* WeakKey() {
  static EVP_PKEY* key = LoadKey("weak_1024.pem");
  return key;
}

std::string PublicDer(EVP_PKEY* key) {
  unsigned char* der = nullptr;
  int size = i2d_PUBKEY(key, &der);
  std::string result(reinterpret_cast<char*>(der), size);
  OPENSSL_free(der);
  return result;
}

std::string Sign(EVP_PKEY* key, const std::string& message) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  size_t size = 0;
  EXPECT_EQ(1, EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key));
  EXPECT_EQ(1, EVP_DigestSign(ctx, nullptr, &size, reinterpret_cast<const unsigned char*>(message.data()),
                              message.size()));
  std::string signature(size, '\0');
  EXPECT_EQ(1, EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(&signature[0]), &size,
                              reinterpret_cast<const unsigned char*>(message.data()), message.size()));
  signature.resize(size);
  EVP_MD_CTX_free(ctx);
  return signature;
}

bool OpenSslVerify(const std::string& key_der, const std::string& message, const std::string& signature) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(key_der.data());
  EVP_PKEY* key = d2i_PUBKEY(nullptr, &p, static_cast<long>(key_der.size()));
  if (key == nullptr) return false;
  int bits = EVP_PKEY_get_bits(key);
  bool ok = false;
  if (EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA && bits >= kOperatorKeyMinBits && bits <= kOperatorKeyMaxBits) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ok = EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
         EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
    EVP_MD_CTX_free(ctx);
  }
  EVP_PKEY_free(key);
  return ok;
}

struct SignedParts {
  std::string guid = kGuid;
  std::string server = kServer;
  std::string expires = kExpires;
  std::string origins = kOrigins;
  std::string script = kScript;
};

// A sealed envelope with an operator block signed over `parts`.
std::string SignedEnvelope(EVP_PKEY* key, const SignedParts& parts) {
  std::string envelope;
  EXPECT_EQ(kSealOk, SealEnvelope(kScript, kGuid, true, &envelope));
  std::string prefix;
  EXPECT_TRUE(ServerUrlPrefix(parts.server, &prefix));
  std::string message = BuildSignedSetupInfoMessage(parts.guid, prefix, parts.expires, parts.origins, parts.script);
  return envelope + FormatOperatorSignatureBlock(kExpires, kOrigins, Sign(key, message));
}

// What a client makes of `envelope` for kGuid on kServer at kNow.
SiteTrust Check(const std::string& envelope, const SitePins& pins, int64_t now = kNow) {
  SiteTrust trust = BeginSiteTrust(pins, kServer);
  std::string script;
  EXPECT_EQ(kEnvelopeOk, OpenEnvelope(envelope, kGuid, &script));
  CheckOperatorSignature(envelope, kGuid, script, pins, now, OpenSslVerify, &trust);
  return trust;
}

SitePins Pinned(EVP_PKEY* key) {
  SitePins pins;
  pins.pinned = true;
  pins.keys.push_back(PublicDer(key));
  return pins;
}

TEST(OperatorSignatureTest, MessageIsTheDocumentedLines) {
  std::string prefix;
  ASSERT_TRUE(ServerUrlPrefix(kServer, &prefix));
  EXPECT_EQ("https://modules.example.com:8443/", prefix);
  EXPECT_EQ(std::string("corvale-setupinfo-1\n") + kGuid + "\nhttps://modules.example.com:8443/\n" + kExpires +
                "\n" + kOrigins + "\n" + kScript,
            BuildSignedSetupInfoMessage(kGuid, prefix, kExpires, kOrigins, kScript));
}

TEST(OperatorSignatureTest, CorrectlySignedEnvelopeVerifiesWithItsOrigins) {
  SiteTrust trust = Check(SignedEnvelope(SiteKey(), SignedParts()), Pinned(SiteKey()));
  EXPECT_EQ(kSiteTrustVerified, trust.result);
  EXPECT_FALSE(trust.Refused());
  EXPECT_EQ((std::vector<std::string>{"https://modules.example.com:8443/", "https://log.example.com/log/",
                                      "http://serial.example.com:8080/"}),
            trust.prefixes);
  EXPECT_TRUE(trust.AllowsUrl("https://log.example.com/log/write?x=1"));
  EXPECT_TRUE(trust.AllowsUrl("HTTP://SERIAL.example.com:8080/serial"));
  EXPECT_TRUE(trust.AllowsUrl("https://modules.example.com:8443/img/title.png"));
  EXPECT_FALSE(trust.AllowsUrl("https://log.example.com/other"));
  EXPECT_FALSE(trust.AllowsUrl("https://evil.example.net/log/"));
}

TEST(OperatorSignatureTest, ResealedOrAlteredEnvelopesAreRefused) {
  struct Case {
    const char* what;
    SignedParts parts;
    bool use_other_key;
    int expected;
  };
  SignedParts other_guid, other_server, edited_origins, edited_script;
  other_guid.guid = kOtherGuid;
  other_server.server = "https://modules.example.com/";  // another port
  edited_origins.origins = "origins=https://log.example.com/log/";
  edited_script.script = "<SetupInfo/>";
  const Case cases[] = {
      {"signed for another site GUID", other_guid, false, kSiteRefusedBadSignature},
      {"signed for another server", other_server, false, kSiteRefusedBadSignature},
      {"origins line edited after signing", edited_origins, false, kSiteRefusedBadSignature},
      {"another script", edited_script, false, kSiteRefusedBadSignature},
      {"signed by an unpinned key", SignedParts(), true, kSiteRefusedBadSignature},
  };
  for (const Case& c : cases) {
    SiteTrust trust = Check(SignedEnvelope(c.use_other_key ? NextKey() : SiteKey(), c.parts), Pinned(SiteKey()));
    EXPECT_EQ(c.expected, trust.result) << c.what;
    EXPECT_TRUE(trust.Refused()) << c.what;
    EXPECT_FALSE(trust.AllowsUrl("https://log.example.com/log/")) << c.what;
    EXPECT_TRUE(trust.AllowsUrl("https://modules.example.com:8443/x")) << c.what;
  }
}

TEST(OperatorSignatureTest, MissingBlockAndBaseOnlyEnvelope) {
  std::string envelope;
  ASSERT_EQ(kSealOk, SealEnvelope(kScript, kGuid, true, &envelope));
  EXPECT_EQ(kSiteRefusedNoSignature, Check(envelope, Pinned(SiteKey())).result);
  // Not pinned and no policy: the base format decides alone, every URL goes.
  SiteTrust base = Check(envelope, SitePins());
  EXPECT_EQ(kSiteTrustBaseOnly, base.result);
  EXPECT_FALSE(base.pinned);
  EXPECT_TRUE(base.AllowsUrl("http://anywhere.example/"));
  // A signed envelope on a machine that pins nothing opens as before.
  EXPECT_EQ(kSiteTrustBaseOnly, Check(SignedEnvelope(SiteKey(), SignedParts()), SitePins()).result);
}

TEST(OperatorSignatureTest, ExpiryFollowsTheClock) {
  std::string envelope = SignedEnvelope(SiteKey(), SignedParts());
  int64_t expires = 0;
  ASSERT_TRUE(ParseUtcTime("2030-01-01T00:00:00Z", &expires));
  EXPECT_EQ(kSiteTrustVerified, Check(envelope, Pinned(SiteKey()), expires - 1).result);
  SiteTrust late = Check(envelope, Pinned(SiteKey()), expires);
  EXPECT_EQ(kSiteRefusedExpired, late.result);
  EXPECT_EQ(expires, late.expires_at);
  EXPECT_FALSE(late.AllowsUrl("https://log.example.com/log/"));
}

TEST(OperatorSignatureTest, APinnedValueWithoutUsableKeyRefusesTheSite) {
  SitePins pins;
  pins.pinned = true;
  pins.keys = ParsePinnedKeys("*not base64*");
  EXPECT_EQ(kSiteRefusedBadSignature, Check(SignedEnvelope(SiteKey(), SignedParts()), pins).result);
}

TEST(OperatorSignatureTest, KeysBelowTheOperatorBoundsDoNotVerify) {
  EXPECT_EQ(kSiteRefusedBadSignature, Check(SignedEnvelope(WeakKey(), SignedParts()), Pinned(WeakKey())).result);
}

TEST(OperatorSignatureTest, RotationOpensEnvelopesOfEitherPinnedKey) {
  SitePins pins;
  ASSERT_TRUE(ParsePinnedKeys("").empty());
  std::string first, second;
  ASSERT_EQ(0, Base64Encode(PublicDer(SiteKey()).data(), PublicDer(SiteKey()).size(), &first));
  ASSERT_EQ(0, Base64Encode(PublicDer(NextKey()).data(), PublicDer(NextKey()).size(), &second));
  pins.pinned = true;
  pins.keys = ParsePinnedKeys(first + " " + second);
  ASSERT_EQ(2u, pins.keys.size());
  EXPECT_EQ(2u, ParsePinnedKeys(first + ",\r\n" + second + " ").size());
  EXPECT_EQ(1u, ParsePinnedKeys("not*base64 " + second).size());
  EXPECT_EQ(kSiteTrustVerified, Check(SignedEnvelope(SiteKey(), SignedParts()), pins).result);
  EXPECT_EQ(kSiteTrustVerified, Check(SignedEnvelope(NextKey(), SignedParts()), pins).result);
}

TEST(OperatorSignatureTest, PolicyRefusesUnpinnedSitesBeforeAnyDownload) {
  SitePins policy;
  policy.require_keys = true;
  SiteTrust trust = BeginSiteTrust(policy, "http://127.0.0.1:8080/site/");
  EXPECT_EQ(kSiteRefusedNotPinned, trust.result);
  EXPECT_TRUE(trust.pinned);
  EXPECT_FALSE(trust.AllowsUrl("http://127.0.0.1:8080/log"));
  EXPECT_FALSE(trust.AllowsUrl("http://127.0.0.2:8080/log"));
  // A pinned site not yet verified: its module server alone.
  SiteTrust pinned = BeginSiteTrust(Pinned(SiteKey()), "http://127.0.0.1:8080/site/");
  EXPECT_EQ(kSiteTrustBaseOnly, pinned.result);
  EXPECT_TRUE(pinned.AllowsUrl("http://127.0.0.1:8080/log"));
  EXPECT_FALSE(pinned.AllowsUrl("http://127.0.0.2:8080/log"));
  EXPECT_EQ(kSiteRefusedServerUrl, BeginSiteTrust(Pinned(SiteKey()), "https://no-slash.example").result);
  EXPECT_EQ(kSiteRefusedServerUrl, BeginSiteTrust(Pinned(SiteKey()), "https://a b/").result);
}

TEST(OperatorSignatureTest, BlockReading) {
  const std::string sig_b64 = "AAECAwQFBgcICQ==";
  const std::string good = std::string("-----BEGIN OPERATOR SIGNATURE-----\r\n") + kExpires + "\r\n" + kOrigins +
                           "\r\n" + sig_b64 + "\r\n-----END OPERATOR SIGNATURE-----\r\n";
  struct Case {
    const char* what;
    std::string envelope;
    int expected;
  };
  const Case cases[] = {
      {"CR LF lines", good, kOperatorSignatureRead},
      {"LF lines, text around", "x\n" + ReplaceAll(good, "\r\n", "\n") + "y", kOperatorSignatureRead},
      {"no block", "-----BEGIN SIGNATURE-----", kOperatorSignatureAbsent},
      {"no end marker", "-----BEGIN OPERATOR SIGNATURE-----\nexpires=", kOperatorSignatureMalformed},
      {"two blocks", good + good, kOperatorSignatureMalformed},
      {"end before begin", "-----END OPERATOR SIGNATURE-----\n" + ReplaceAll(good, "-----END", "-----XND"),
       kOperatorSignatureMalformed},
      {"no signature lines",
       std::string("-----BEGIN OPERATOR SIGNATURE-----\n") + kExpires + "\n" + kOrigins +
           "\n-----END OPERATOR SIGNATURE-----",
       kOperatorSignatureMalformed},
      {"headers swapped", ReplaceAll(ReplaceAll(good, kExpires, "@@"), kOrigins, kExpires), kOperatorSignatureMalformed},
      {"time without Z", ReplaceAll(good, "00:00Z", "00:00"), kOperatorSignatureMalformed},
      {"February 30", ReplaceAll(good, "2030-01-01", "2030-02-30"), kOperatorSignatureMalformed},
      {"double blank in origins", ReplaceAll(good, "/ http", "/  http"), kOperatorSignatureMalformed},
      {"origin without slash after host", ReplaceAll(good, ":8080/", ":8080"), kOperatorSignatureMalformed},
      {"ftp origin", ReplaceAll(good, "http://serial", "ftp://serial"), kOperatorSignatureMalformed},
      {"blank line inside the base64", ReplaceAll(good, "AAECAwQF", "AAECAwQF\r\n\r\n"),
       kOperatorSignatureMalformed},
      {"base64 split over lines", ReplaceAll(good, "AAECAwQF", "AAECAwQF\n"), kOperatorSignatureRead},
      {"not base64", ReplaceAll(good, "AAEC", "A*EC"), kOperatorSignatureMalformed},
      {"signature longer than 4096 bits", ReplaceAll(good, sig_b64, std::string(700, 'A')),
       kOperatorSignatureMalformed},
  };
  for (const Case& c : cases) {
    OperatorSignature read;
    EXPECT_EQ(c.expected, ReadOperatorSignature(c.envelope, &read)) << c.what;
  }
  OperatorSignature read;
  ASSERT_EQ(kOperatorSignatureRead, ReadOperatorSignature(good, &read));
  EXPECT_EQ(kExpires, read.expires_line);
  EXPECT_EQ(kOrigins, read.origins_line);
  EXPECT_EQ(std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09", 10), read.signature);
  EXPECT_EQ(2u, read.origins.size());
  OperatorSignature none;
  ASSERT_EQ(kOperatorSignatureRead,
            ReadOperatorSignature(ReplaceAll(good, kOrigins, "origins="), &none));
  EXPECT_TRUE(none.origins.empty());
}

TEST(OperatorSignatureTest, UtcTimes) {
  struct Case {
    const char* text;
    bool ok;
    int64_t seconds;
  };
  const Case cases[] = {
      {"1970-01-01T00:00:00Z", true, 0},
      {"2000-02-29T12:34:56Z", true, 951827696},
      {"2038-01-19T03:14:08Z", true, 2147483648LL},
      {"9999-12-31T23:59:59Z", true, 253402300799LL},
      {"1900-02-29T00:00:00Z", false, 0},
      {"2001-02-29T00:00:00Z", false, 0},
      {"1969-12-31T23:59:59Z", false, 0},
      {"2030-13-01T00:00:00Z", false, 0},
      {"2030-01-01T24:00:00Z", false, 0},
      {"2030-01-01T00:60:00Z", false, 0},
      {"2030-01-01 00:00:00Z", false, 0},
      {"2030-01-01T00:00:00+00:00", false, 0},
      {"+030-01-01T00:00:00Z", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    int64_t seconds = -1;
    EXPECT_EQ(c.ok, ParseUtcTime(c.text, &seconds)) << c.text;
    if (c.ok) {
      EXPECT_EQ(c.seconds, seconds) << c.text;
      EXPECT_EQ(c.text, FormatUtcTime(seconds));
    }
  }
}

TEST(OperatorSignatureTest, UrlsBelowPrefixes) {
  struct Case {
    const char* url;
    const char* prefix;
    bool below;
  };
  const Case cases[] = {
      {"https://log.example.com/log/a", "https://log.example.com/log/", true},
      {"HTTPS://LOG.EXAMPLE.COM/log/a", "https://log.example.com/log/", true},
      {"https://log.example.com/LOG/a", "https://log.example.com/log/", false},
      {"https://log.example.com.evil.net/log/", "https://log.example.com/", false},
      {"https://log.example.com:444/", "https://log.example.com/", false},
      {"http://log.example.com/", "https://log.example.com/", false},
      {"https://log.example.com", "https://log.example.com/", false},
      {"https://log.example.com/log/../admin", "https://log.example.com/log/", false},
      {"https://log.example.com/log/%2E%2E/admin", "https://log.example.com/log/", false},
      {"https://log.example.com/log/.", "https://log.example.com/log/", false},
      {"https://log.example.com/log/a\\b", "https://log.example.com/log/", false},
      {"https://log.example.com/log/a b", "https://log.example.com/log/", false},
      {"https://log.example.com@evil.net/", "https://log.example.com/", false},
      {"https://log.example.com/log/", "https://log.example.com/log/", true},
      {"https://log.example.com/log/w?userAgent=Mozilla%2F5%2E0%20%28x%2F%2E%2E%2Fy%29",
       "https://log.example.com/log/", true},
      {"https://log.example.com/log/%2e%2e/w?a=1", "https://log.example.com/log/", false},
      {"https://log.example.com/lo", "https://log.example.com/log/", false},
      {"https://log.example.com/x", "not a prefix", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.below, UrlIsBelowPrefix(c.url, c.prefix)) << c.url << " under " << c.prefix;
  }
}

TEST(OperatorSignatureTest, FormattedBlockReadsBack) {
  std::string signature(384, '\x5a');
  std::string block = FormatOperatorSignatureBlock(kExpires, kOrigins, signature);
  OperatorSignature read;
  ASSERT_EQ(kOperatorSignatureRead, ReadOperatorSignature("before\n" + block, &read));
  EXPECT_EQ(signature, read.signature);
  EXPECT_TRUE(FormatOperatorSignatureBlock(kExpires, kOrigins, "").empty());
}

}  // namespace
}  // namespace corvale
