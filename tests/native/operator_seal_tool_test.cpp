// corvale-seal's operator-key commands, run as the operator runs them: the
// key they make, the envelopes they sign (opened by the product's core and
// verified with OpenSSL) and the .reg file that pins a key.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "core/base64.h"
#include "core/envelope.h"
#include "core/operator_signature.h"

namespace corvale {
namespace {

const char kGuid[] = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";
const char kXml[] = "<SetupInfo>\r\n  <Module name=\"\xed\x95\x9c\"/>\r\n</SetupInfo>\r\n";

class OperatorSealToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/corvale-opseal-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    dir_ = pattern;
    Write("setupinfo.xml", kXml);
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string Quoted(const std::string& name) const { return "'" + Path(name) + "'"; }
  static std::string Key(const char* name) {
    return std::string("'") + CORVALE_TEST_DATA + "/operator_keys/" + name + "'";
  }

  void Write(const std::string& name, const std::string& content) const {
    std::ofstream out(Path(name).c_str(), std::ios::binary);
    out << content;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name).c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Runs the tool with the (shell-quoted) arguments; output in out.txt.
  int Run(const std::string& args) const {
    std::string command = std::string("'") + CORVALE_SEAL_TOOL + "' " + args + " >" + Quoted("out.txt") + " 2>" +
                          Quoted("err.txt");
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The pinned form of a key file as the tool prints it.
  std::string Pinned(const std::string& key) const {
    EXPECT_EQ(0, Run("--public-key " + key));
    std::string text = Read("out.txt");
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  std::string dir_;
};

bool Verifies(const std::string& pinned, const std::string& message, const std::string& signature) {
  std::string der;
  if (Base64Decode(pinned, &der) != 0) return false;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  EVP_PKEY* key = d2i_PUBKEY(nullptr, &p, static_cast<long>(der.size()));
  if (key == nullptr) return false;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
            EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                             reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(key);
  return ok;
}

TEST_F(OperatorSealToolTest, GenkeyMakesAPrivateKeyOnlyItsOwnerReads) {
  ASSERT_EQ(0, Run("--genkey --bits 2048 --output " + Quoted("site.pem"))) << Read("err.txt");
  std::string printed = Read("out.txt");
  EXPECT_EQ(0u, Read("site.pem").find("-----BEGIN RSA PRIVATE KEY-----"));
  struct stat info;
  ASSERT_EQ(0, stat(Path("site.pem").c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 0777);
  EXPECT_EQ(Pinned(Quoted("site.pem")) + "\n", printed);
  // Never over an existing key.
  std::string before = Read("site.pem");
  EXPECT_EQ(2, Run("--genkey --bits 2048 --output " + Quoted("site.pem")));
  EXPECT_EQ(before, Read("site.pem"));
}

TEST_F(OperatorSealToolTest, SignedEnvelopeOpensAndItsSignatureVerifies) {
  for (const char* mode : {"", "--clear "}) {
    ASSERT_EQ(0, Run(std::string(mode) + "--guid '" + kGuid + "' --sign-key " + Key("site_3072.pem") +
                     " --server 'HTTPS://Modules.Example.com:8443/corvale/' --expires 2031-02-03T04:05:06Z"
                     " --origins 'https://log.example.com/log/ http://serial.example.com/' --output " +
                     Quoted("signed.enc") + " " + Quoted("setupinfo.xml")))
        << Read("err.txt");
    std::string envelope = Read("signed.enc");
    std::string script;
    ASSERT_EQ(kEnvelopeOk, OpenEnvelope(envelope, kGuid, &script)) << mode;
    EXPECT_EQ(kXml, script);
    OperatorSignature read;
    ASSERT_EQ(kOperatorSignatureRead, ReadOperatorSignature(envelope, &read));
    EXPECT_EQ("expires=2031-02-03T04:05:06Z", read.expires_line);
    EXPECT_EQ("origins=https://log.example.com/log/ http://serial.example.com/", read.origins_line);
    EXPECT_EQ(384u, read.signature.size());
    std::string message = BuildSignedSetupInfoMessage(kGuid, "https://modules.example.com:8443/", read.expires_line,
                                                      read.origins_line, script);
    EXPECT_TRUE(Verifies(Pinned(Key("site_3072.pem")), message, read.signature)) << mode;
    EXPECT_FALSE(Verifies(Pinned(Key("next_2048.pem")), message, read.signature)) << mode;
  }
}

TEST_F(OperatorSealToolTest, DefaultExpiryIsNinetyDaysAhead) {
  ASSERT_EQ(0, Run(std::string("--guid '") + kGuid + "' --sign-key " + Key("next_2048.pem") +
                   " --server http://127.0.0.1:8080/ --output " + Quoted("signed.enc") + " " +
                   Quoted("setupinfo.xml")))
      << Read("err.txt");
  OperatorSignature read;
  ASSERT_EQ(kOperatorSignatureRead, ReadOperatorSignature(Read("signed.enc"), &read));
  EXPECT_EQ("origins=", read.origins_line);
  int64_t expected = static_cast<int64_t>(time(nullptr)) + 90 * 86400;
  EXPECT_LE(std::llabs(read.expires_at - expected), 60);
}

TEST_F(OperatorSealToolTest, RefusesWhatWouldNotHold) {
  struct Case {
    const char* what;
    std::string args;
    int status;
  };
  const std::string sign = std::string("--guid '") + kGuid + "' --sign-key " + Key("site_3072.pem") + " ";
  const std::string input = " " + Quoted("setupinfo.xml");
  const Case cases[] = {
      {"server without slash after the host", sign + "--server https://a.example.com" + input, 1},
      {"origins with a double blank", sign + "--server http://a/ --origins 'http://b/  http://c/'" + input, 1},
      {"origin without path slash", sign + "--server http://a/ --origins 'http://b'" + input, 1},
      {"expiry not in UTC form", sign + "--server http://a/ --expires 2031-02-03" + input, 1},
      {"expiry and days", sign + "--server http://a/ --expires 2031-02-03T00:00:00Z --valid-days 3" + input, 1},
      {"unbraced GUID", "--guid abc --sign-key " + Key("site_3072.pem") + " --server http://a/" + input, 1},
      {"1024-bit key", std::string("--guid '") + kGuid + "' --sign-key " + Key("weak_1024.pem") +
                           " --server http://a/" + input, 3},
      {"no such key", std::string("--guid '") + kGuid + "' --sign-key /nonexistent.pem --server http://a/" + input, 2},
      {"genkey with too few bits", "--genkey --bits 1024 --output " + Quoted("k.pem"), 1},
      {"genkey with too many bits", "--genkey --bits 8192 --output " + Quoted("k.pem"), 1},
      {"two commands", "--genkey --pin-reg --guid x --output " + Quoted("k.pem"), 1},
      {"pin without GUID", "--pin-reg " + Key("site_3072.pem"), 1},
      {"pin of a 1024-bit key", std::string("--pin-reg --guid '") + kGuid + "' " + Key("weak_1024.pem"), 3},
      {"pin of three keys", std::string("--pin-reg --guid '") + kGuid + "' " + Key("site_3072.pem") + " " +
                                Key("next_2048.pem") + " " + Key("site_3072.pem"), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.status, Run(c.args)) << c.what << ": " << Read("err.txt");
    EXPECT_EQ("", Read("out.txt")) << c.what;
  }
}

TEST_F(OperatorSealToolTest, PinRegFileNamesTheSiteAndItsKeys) {
  std::string site = Pinned(Key("site_3072.pem"));
  std::string next = Pinned(Key("next_2048.pem"));
  ASSERT_EQ(0, Run(std::string("--pin-reg --guid '") + kGuid + "' " + Key("site_3072.pem") + " " +
                   Key("next_2048.pem")))
      << Read("err.txt");
  std::string reg = Read("out.txt");
  EXPECT_EQ(0u, reg.find("Windows Registry Editor Version 5.00\r\n"));
  EXPECT_NE(std::string::npos,
            reg.find("\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tovarel\\Corvale\\corvale\\SiteKeys]\r\n\"" +
                     std::string(kGuid) + "\"=\"" + site + "\"\r\n\"" + kGuid + ".2\"=\"" + next + "\"\r\n"));
  EXPECT_EQ(std::string::npos, reg.find("RequireSiteKeys"));
  EXPECT_EQ(2u, ParsePinnedKeys(site + " " + next).size());

  ASSERT_EQ(0, Run(std::string("--pin-reg --require-site-keys --guid '") + kGuid + "' " + Key("site_3072.pem")));
  EXPECT_NE(std::string::npos, Read("out.txt").find("\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tovarel\\Corvale\\corvale]\r\n"
                                                    "\"RequireSiteKeys\"=dword:00000001\r\n"));
}

}  // namespace
}  // namespace corvale
