// The whole road of a setup-info file: sealed by the site operator's tool,
// opened by the product's OpenEnvelope.
#include "core/envelope.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace corvale {
namespace {

const char kSiteGuid[] = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";
const char kXml[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<setupinfo>\r\n"
    "  <module name=\"\xed\x95\x9c\" hash=\"ab\"/>\n</setupinfo>\n";

class SealToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/corvale-seal-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    dir_ = pattern;
    Write("setupinfo.xml", kXml);
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  void Write(const std::string& name, const std::string& content) const {
    std::ofstream out(Path(name).c_str(), std::ios::binary);
    out << content;
  }

  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name).c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Runs the tool with the arguments (already quoted for the shell), its
  // output in out.txt; returns the exit status.
  int Run(const std::string& args) const {
    std::string command = std::string("'") + CORVALE_SEAL_TOOL + "' " + args + " >'" +
                          Path("out.txt") + "' 2>'" + Path("err.txt") + "'";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string Guid(const char* guid) const { return std::string("'") + guid + "'"; }

  std::string dir_;
};

TEST_F(SealToolTest, EncryptedEnvelopeOpensByteExact) {
  ASSERT_EQ(0, Run("--guid " + Guid(kSiteGuid) + " '" + Path("setupinfo.xml") + "' --output '" +
                   Path("site.enc") + "'"));
  std::string envelope = Read("site.enc");
  EXPECT_NE(std::string::npos, envelope.find(kEncScriptBeginMarker));
  EXPECT_EQ(std::string::npos, envelope.find(kScriptBeginMarker));
  std::string script;
  ASSERT_EQ(kEnvelopeOk, OpenEnvelope(envelope, kSiteGuid, &script));
  EXPECT_EQ(kXml, script);

  // The tool's own check agrees, and tells a wrong site apart.
  ASSERT_EQ(0, Run("--open --guid " + Guid(kSiteGuid) + " '" + Path("site.enc") + "'"));
  EXPECT_EQ(kXml, Read("out.txt"));
  EXPECT_EQ(kEnvelopeBadSignature,
            Run("--open --guid '{6F9619FF-8B86-D011-B42D-00C04FC964FE}' '" + Path("site.enc") +
                "'"));
  EXPECT_EQ(kEnvelopeBadSignature,
            OpenEnvelope(envelope, "{6F9619FF-8B86-D011-B42D-00C04FC964FE}", &script));
}

TEST_F(SealToolTest, ClearEnvelopeFromStandardInput) {
  ASSERT_EQ(0, Run("--clear --guid " + Guid(kSiteGuid) + " - <'" + Path("setupinfo.xml") + "'"));
  std::string envelope = Read("out.txt");
  EXPECT_NE(std::string::npos, envelope.find(kScriptBeginMarker));
  std::string script;
  ASSERT_EQ(kEnvelopeOk, OpenEnvelope(envelope, kSiteGuid, &script));
  EXPECT_EQ(kXml, script);
}

TEST_F(SealToolTest, OpenReportsEnvelopeCodes) {
  ASSERT_EQ(0, Run("--guid " + Guid(kSiteGuid) + " '" + Path("setupinfo.xml") + "'"));
  std::string envelope = Read("out.txt");
  std::string::size_type signature = envelope.find(kSignatureBeginMarker);
  Write("unsigned.enc", envelope.substr(0, signature));
  EXPECT_EQ(kEnvelopeMissingBlock,
            Run("--open --guid " + Guid(kSiteGuid) + " '" + Path("unsigned.enc") + "'"));
  std::string tampered = envelope;
  tampered[signature + 30] = tampered[signature + 30] == 'A' ? 'B' : 'A';
  Write("tampered.enc", tampered);
  EXPECT_EQ(kEnvelopeBadSignature,
            Run("--open --guid " + Guid(kSiteGuid) + " '" + Path("tampered.enc") + "'"));
}

TEST_F(SealToolTest, DomainHashIsTheServerUrlSignature) {
  std::string expected;
  ASSERT_EQ(0, MakeVerifyURLSignature("https://modules.example.com:8443/", &expected));
  ASSERT_EQ(0, Run("--domainhash 'https://modules.example.com:8443/skellan/'"));
  EXPECT_EQ(expected + "\n", Read("out.txt"));
  EXPECT_EQ(3, Run("--domainhash 'https://modules.example.com'"));
  EXPECT_EQ("", Read("out.txt"));
}

TEST_F(SealToolTest, RefusesBadInput) {
  EXPECT_EQ(1, Run("--guid 6F9619FF-8B86-D011-B42D-00C04FC964FF '" + Path("setupinfo.xml") + "'"));
  EXPECT_EQ(1, Run("'" + Path("setupinfo.xml") + "'"));           // no GUID
  EXPECT_EQ(1, Run("--guid " + Guid(kSiteGuid) + " --frobnicate x"));
  EXPECT_EQ(2, Run("--guid " + Guid(kSiteGuid) + " '" + Path("missing.xml") + "'"));
  Write("empty.xml", "");
  EXPECT_EQ(3, Run("--guid " + Guid(kSiteGuid) + " '" + Path("empty.xml") + "'"));
  EXPECT_EQ("", Read("out.txt"));
  EXPECT_EQ(0, Run("--help"));
  EXPECT_NE(std::string::npos, Read("out.txt").find("--domainhash SERVER-URL"));
}

}  // namespace
}  // namespace corvale
