// corvale-seal --check on envelopes with an operator signature: the tool
// judges them as a client that pins the operator's key does.
#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

#include "core/base64.h"
#include "core/envelope_seal.h"
#include "core/operator_signature.h"

namespace corvale {
namespace {

// GUID the envelope is sealed for; both Envelope and each --check run use it, so the envelope
// opens and only the signature decides the outcome.
const char kGuid[] = "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}";
// Module server URL whose prefix Envelope signs and that every --check run passes with --server,
// so "signed for another server" differs from a good envelope only in the signed URL.
const char kServer[] = "https://modules.example.com/site/";
// Origins line that Envelope always signs; the block may carry a different one through
// shown_origins.
const char kOrigins[] = "origins=https://log.example.com/";
// Script sealed in every envelope; the cases that expect exit 0 rely on it drawing no warning of
// its own from --check.
const char kScript[] =
    "<S><Module id=\"a\" name=\"A\" version=\"1\" must=\"Y\" clsid=\"APPLICATION:Agent\" cab=\"a.txt\" hash=\"\">"
    "<Condition type=\"os\" version=\"windows[7-]\" bit=\"32;64\"/>"
    "<Condition type=\"browser\" version=\"chrome[60-]\" bit=\"32;64\"/></Module></S>";

// Returns nullptr when the file is missing or not a PEM private key; the caller owns the key and
// frees it with EVP_PKEY_free, as TearDown does.
EVP_PKEY* LoadKey(const char* name) {
  std::FILE* file = std::fopen((std::string(CORVALE_TEST_DATA) + "/operator_keys/" + name).c_str(), "r");
  if (file == nullptr) return nullptr;
  EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
  std::fclose(file);
  return key;
}

// SHA-256 signature in two passes: the first EVP_DigestSign call with a null buffer reports the
// maximum size, the second writes it, and the string is cut to the length actually written; an
// init or sizing failure yields an empty signature.
std::string Sign(EVP_PKEY* key, const std::string& message) {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  size_t size = 0;
  std::string signature;
  if (EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key) == 1 &&
      EVP_DigestSign(context, nullptr, &size, reinterpret_cast<const unsigned char*>(message.data()),
                     message.size()) == 1) {
    signature.resize(size);
    EVP_DigestSign(context, reinterpret_cast<unsigned char*>(&signature[0]), &size,
                   reinterpret_cast<const unsigned char*>(message.data()), message.size());
    signature.resize(size);
  }
  EVP_MD_CTX_free(context);
  return signature;
}

// PEM SubjectPublicKeyInfo built in a memory BIO; the text is copied out before BIO_free because
// data points into the BIO's own buffer.
std::string PublicPem(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PUBKEY(bio, key);
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  std::string pem(data, static_cast<size_t>(size));
  BIO_free(bio);
  return pem;
}

// DER SubjectPublicKeyInfo in base64, the form the "pinned value" case hands to --key; the first
// i2d_PUBKEY call with null only measures, and the second advances `out`, so a separate pointer
// keeps `der` intact.
std::string PublicBase64(EVP_PKEY* key) {
  int size = i2d_PUBKEY(key, nullptr);
  std::string der(static_cast<size_t>(size), '\0');
  unsigned char* out = reinterpret_cast<unsigned char*>(&der[0]);
  i2d_PUBKEY(key, &out);
  std::string text;
  Base64Encode(der.data(), der.size(), &text);
  return text;
}

class SealSignatureCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/corvale-sigcheck-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so `pattern` holds the created path afterwards.
    ASSERT_NE(nullptr, mkdtemp(pattern));
    dir_ = pattern;
    // site_ is the key the checks pin; next_ only signs the "signed with another key" case.
    site_ = LoadKey("site_3072.pem");
    next_ = LoadKey("next_2048.pem");
    ASSERT_NE(nullptr, site_);
    ASSERT_NE(nullptr, next_);
    // The public key is written in both forms so a case can pass either file to --key.
    Write("site.pub.pem", PublicPem(site_));
    Write("site.pub.b64", PublicBase64(site_) + "\n");
  }
  void TearDown() override {
    EVP_PKEY_free(site_);
    EVP_PKEY_free(next_);
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::string& content) const {
    std::ofstream out(Path(name).c_str(), std::ios::binary);
    out << content;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name).c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Output files are overwritten on every run, so Read sees only the last command; a run ended by
  // a signal returns -1.
  int Run(const std::string& args) const {
    std::string command = std::string("'") + CORVALE_SEAL_TOOL + "' " + args + " >'" + Path("out.txt") + "' 2>'" +
                          Path("err.txt") + "'";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The sealed script with an operator block: signed by `key` over `server`
  // with `expires` seconds from now; `shown_origins` is the origins line
  // the block carries (the signed one unless someone edited it).
  std::string Envelope(EVP_PKEY* key, const std::string& server, long long expires,
                       const std::string& shown_origins = kOrigins) const {
    std::string envelope;
    // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning
    // void.
    EXPECT_EQ(kSealOk, SealEnvelope(kScript, kGuid, true, &envelope));
    std::string prefix;
    EXPECT_TRUE(ServerUrlPrefix(server, &prefix));
    // `expires` is relative to now; a negative count such as -60 puts the date in the past.
    std::string expires_line = "expires=" + FormatUtcTime(static_cast<int64_t>(std::time(nullptr)) + expires);
    // The message always holds kOrigins while the block shows shown_origins, so passing another
    // origins line models an edit made after signing.
    std::string message = BuildSignedSetupInfoMessage(kGuid, prefix, expires_line, kOrigins, kScript);
    return envelope + FormatOperatorSignatureBlock(expires_line, shown_origins, Sign(key, message));
  }

  std::string dir_;
  EVP_PKEY* site_ = nullptr;
  EVP_PKEY* next_ = nullptr;
};

TEST_F(SealSignatureCheckTest, SignedEnvelopesAsAPinnedClientJudgesThem) {
  // A year of validity keeps the good cases clear of the "expiring soon" warning, which 10 days
  // triggers.
  const long long kYear = 365LL * 24 * 3600;
  std::string unsigned_envelope;
  ASSERT_EQ(kSealOk, SealEnvelope(kScript, kGuid, true, &unsigned_envelope));
  const struct {
    const char* what;
    std::string envelope;
    std::string key;  // file given to --key, empty for none
    int exit;
    const char* expected;  // a text the output holds
  } cases[] = {
      {"signed and verified", Envelope(site_, kServer, kYear), "site.pub.pem", 0, "(verified)"},
      {"key as the pinned value's base64", Envelope(site_, kServer, kYear), "site.pub.b64", 0, "(verified)"},
      {"key file with the private key", Envelope(site_, kServer, kYear), "private", 0, "(verified)"},
      {"expiring soon", Envelope(site_, kServer, 10 * 24 * 3600), "site.pub.pem", 1, "[signature-expiring]"},
      {"expired", Envelope(site_, kServer, -60), "site.pub.pem", 3, "clients that pin this key refuse"},
      {"signed with another key", Envelope(next_, kServer, kYear), "site.pub.pem", 3, "(refused)"},
      {"signed for another server", Envelope(site_, "https://other.example.com/", kYear), "site.pub.pem", 3,
       "(refused)"},
      {"origins edited after signing",
       Envelope(site_, kServer, kYear, "origins=https://log.example.com/ https://evil.example.net/"),
       "site.pub.pem", 3, "(refused)"},
      {"no operator signature", unsigned_envelope, "site.pub.pem", 3, "operator signature: none"},
      {"not verified without a key", Envelope(site_, kServer, kYear), "", 1, "was not verified"},
      {"malformed block", unsigned_envelope + "-----BEGIN OPERATOR SIGNATURE-----\nexpires=x\n", "", 3,
       "is malformed"},
      {"unsigned envelope without a key", unsigned_envelope, "", 0, "operator signature: none"},
  };
  for (const auto& c : cases) {
    Write("site.enc", c.envelope);
    std::string key;
    // "private" hands the tool the private key file itself; the case expects it to verify just as
    // the public key does.
    if (c.key == "private") {
      key = " --key '" + std::string(CORVALE_TEST_DATA) + "/operator_keys/site_3072.pem'";
    } else if (!c.key.empty()) {
      key = " --key '" + Path(c.key) + "'";
    }
    // Each failure prints the case name with both output files, since all cases share one loop.
    EXPECT_EQ(c.exit, Run("--check --guid '" + std::string(kGuid) + "' --server '" + kServer + "'" + key + " '" +
                          Path("site.enc") + "'"))
        << c.what << "\n" << Read("out.txt") << Read("err.txt");
    EXPECT_NE(std::string::npos, Read("out.txt").find(c.expected)) << c.what << "\n" << Read("out.txt");
  }
}

// --key is refused with exit 1 when --guid or --server is missing or the file holds no key, and
// with exit 2 when the key file cannot be read.
TEST_F(SealSignatureCheckTest, KeyNeedsTheEnvelopeAndTheServer) {
  Write("site.enc", Envelope(site_, kServer, 3600 * 24 * 365));
  Write("nokey.txt", "not a key");
  EXPECT_EQ(1, Run("--check --guid '" + std::string(kGuid) + "' --key '" + Path("site.pub.pem") + "' '" +
                   Path("site.enc") + "'"));
  EXPECT_EQ(1, Run("--check --server '" + std::string(kServer) + "' --key '" + Path("site.pub.pem") + "' '" +
                   Path("site.enc") + "'"));
  EXPECT_EQ(1, Run("--check --guid '" + std::string(kGuid) + "' --server '" + kServer + "' --key '" +
                   Path("nokey.txt") + "' '" + Path("site.enc") + "'"));
  EXPECT_EQ(2, Run("--check --guid '" + std::string(kGuid) + "' --server '" + kServer + "' --key '" +
                   Path("absent.pem") + "' '" + Path("site.enc") + "'"));
}

}  // namespace
}  // namespace corvale
