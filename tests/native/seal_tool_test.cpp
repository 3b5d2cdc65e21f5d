// The whole road of a setup-info file: sealed by the site operator's tool,
// opened by the product's OpenEnvelope.
#include "core/envelope.h"
#include "core/hex_digest.h"
#include "core/sha256.h"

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

// Empty on digest failure, which would then show as a hash mismatch in the check.
std::string Sha256HexOf(const std::string& bytes) {
  SecretBytes digest;
  if (Sha256Digest(bytes.data(), bytes.size(), &digest) != 0) return std::string();
  return HexDigest(digest.data(), digest.size());
}

const char kSiteGuid[] = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";
// Mixed CRLF and LF line ends and non-ASCII bytes, so the byte-exact round trip catches any change
// to newlines or encoding.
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
    // The tool path and redirect targets are single-quoted here; `args` must arrive already
    // quoted.
    std::string command = std::string("'") + CORVALE_SEAL_TOOL + "' " + args + " >'" +
                          Path("out.txt") + "' 2>'" + Path("err.txt") + "'";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Quotes the GUID so the shell passes its braces through unchanged.
  std::string Guid(const char* guid) const { return std::string("'") + guid + "'"; }

  std::string dir_;
};

TEST_F(SealToolTest, EncryptedEnvelopeOpensByteExact) {
  ASSERT_EQ(0, Run("--guid " + Guid(kSiteGuid) + " '" + Path("setupinfo.xml") + "' --output '" +
                   Path("site.enc") + "'"));
  std::string envelope = Read("site.enc");
  // An encrypted envelope carries the encrypted-script marker and not the clear one.
  EXPECT_NE(std::string::npos, envelope.find(kEncScriptBeginMarker));
  EXPECT_EQ(std::string::npos, envelope.find(kScriptBeginMarker));
  std::string script;
  // The product's own opener must return the exact input bytes.
  ASSERT_EQ(kEnvelopeOk, OpenEnvelope(envelope, kSiteGuid, &script));
  EXPECT_EQ(kXml, script);

  // The tool's own check agrees, and tells a wrong site apart.
  ASSERT_EQ(0, Run("--open --guid " + Guid(kSiteGuid) + " '" + Path("site.enc") + "'"));
  EXPECT_EQ(kXml, Read("out.txt"));
  // The GUID differs from kSiteGuid in its last hex digit; --open exits with the same envelope
  // code that OpenEnvelope returns.
  EXPECT_EQ(kEnvelopeBadSignature,
            Run("--open --guid '{6F9619FF-8B86-D011-B42D-00C04FC964FE}' '" + Path("site.enc") +
                "'"));
  EXPECT_EQ(kEnvelopeBadSignature,
            OpenEnvelope(envelope, "{6F9619FF-8B86-D011-B42D-00C04FC964FE}", &script));
}

TEST_F(SealToolTest, ClearEnvelopeFromStandardInput) {
  // "-" reads the script from standard input; without --output the envelope goes to standard
  // output.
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
  // Cutting at the signature marker leaves the script block with no signature block after it.
  std::string::size_type signature = envelope.find(kSignatureBeginMarker);
  Write("unsigned.enc", envelope.substr(0, signature));
  EXPECT_EQ(kEnvelopeMissingBlock,
            Run("--open --guid " + Guid(kSiteGuid) + " '" + Path("unsigned.enc") + "'"));
  std::string tampered = envelope;
  // Toggling between 'A' and 'B' always changes the byte, which lies 30 characters past the start
  // of the signature marker.
  tampered[signature + 30] = tampered[signature + 30] == 'A' ? 'B' : 'A';
  Write("tampered.enc", tampered);
  EXPECT_EQ(kEnvelopeBadSignature,
            Run("--open --guid " + Guid(kSiteGuid) + " '" + Path("tampered.enc") + "'"));
}

TEST_F(SealToolTest, DomainHashIsTheServerUrlSignature) {
  std::string expected;
  // Only the scheme, host and port prefix is signed, so the tool must drop the "/skellan/" path to
  // match.
  ASSERT_EQ(0, MakeVerifyURLSignature("https://modules.example.com:8443/", &expected));
  ASSERT_EQ(0, Run("--domainhash 'https://modules.example.com:8443/skellan/'"));
  EXPECT_EQ(expected + "\n", Read("out.txt"));
  // A URL with no slash after the host is refused with exit 3 and prints nothing.
  EXPECT_EQ(3, Run("--domainhash 'https://modules.example.com'"));
  EXPECT_EQ("", Read("out.txt"));
}

TEST_F(SealToolTest, RefusesBadInput) {
  // The tool expects exit 1 for usage errors (GUID without braces, no GUID, unknown option), 2 for
  // an unreadable input and 3 for an empty script.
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

// The file name with a space checks that the listed path keeps it as given, after the digest and
// two spaces.
TEST_F(SealToolTest, HashPrintsWhatSha256sumPrints) {
  Write("a b.cab", "package one");
  Write("empty.exe", "");
  ASSERT_EQ(0, Run("--hash '" + Path("a b.cab") + "' '" + Path("empty.exe") + "'"));
  EXPECT_EQ("1f9a892e0d2875eda557df4513fe22fd01d36e40377c2eaf466f9666655cca50  " + Path("a b.cab") + "\n" +
                "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855  " + Path("empty.exe") + "\n",
            Read("out.txt"));
  // The readable files are still listed; the exit tells one was not.
  EXPECT_EQ(2, Run("--hash '" + Path("missing.cab") + "' '" + Path("empty.exe") + "'"));
  EXPECT_EQ("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855  " + Path("empty.exe") + "\n",
            Read("out.txt"));
  EXPECT_NE(std::string::npos, Read("err.txt").find("cannot read " + Path("missing.cab")));
  // A directory counts as unreadable, exit 2; --hash with no files is a usage error, exit 1.
  EXPECT_EQ(2, Run("--hash '" + dir_ + "'"));  // a folder is no package
  EXPECT_EQ(1, Run("--hash"));
}

// The exit code grades the check: 0 clean, 1 warnings, 3 errors, 2 an input that cannot be read.
TEST_F(SealToolTest, CheckExitTellsCleanWarningsAndErrors) {
  const std::string conditions =
      "<Condition type=\"os\" version=\"windows[7-]\" bit=\"32;64\"/>"
      "<Condition type=\"browser\" version=\"chrome[60-]\" bit=\"32;64\"/>";
  Write("pkg.exe", "setup program");
  // The hash is computed from pkg.exe's bytes, so comparing it with the package in --packages
  // finds no mismatch.
  Write("clean.xml", "<S><Module id=\"a\" name=\"A\" version=\"1\" must=\"Y\" clsid=\"APPLICATION:Agent\" "
                     "cab=\"pkg.exe\" hash=\"" + Sha256HexOf("setup program") + "\">" + conditions + "</Module></S>");
  Write("warned.xml", "<S><Module id=\"a\" must=\"y\" clsid=\"APPLICATION:Agent\" cab=\"pkg.exe\" hash=\"\">" +
                          conditions + "</Module></S>");
  Write("broken.xml", "not xml");
  ASSERT_EQ(0, Run("--check --packages '" + dir_ + "' '" + Path("clean.xml") + "'"));
  EXPECT_NE(std::string::npos, Read("out.txt").find("  type:     APPLICATION\n  key:      Agent\n"));
  EXPECT_NE(std::string::npos, Read("out.txt").find("1 module, 0 warnings, 0 errors\n"));
  EXPECT_EQ(1, Run("--check '" + Path("warned.xml") + "'"));
  EXPECT_NE(std::string::npos, Read("out.txt").find("warning: module 1: must \"y\" is read as optional"));
  EXPECT_EQ(3, Run("--check '" + Path("broken.xml") + "'"));
  // A packages folder that does not exist is an error, not a warning.
  EXPECT_EQ(3, Run("--check --packages '" + dir_ + "/nowhere' '" + Path("clean.xml") + "'"));
  EXPECT_EQ(2, Run("--check '" + Path("missing.xml") + "'"));

  // An envelope is opened first with the GUID given; the wrong site's GUID
  // is an error, as it is on every client.
  ASSERT_EQ(0, Run("--guid " + Guid(kSiteGuid) + " '" + Path("clean.xml") + "' --output '" + Path("clean.enc") + "'"));
  EXPECT_EQ(0, Run("--check --guid " + Guid(kSiteGuid) + " '" + Path("clean.enc") + "'"));
  EXPECT_EQ(3, Run("--check --guid '{6F9619FF-8B86-D011-B42D-00C04FC964FE}' '" + Path("clean.enc") + "'"));
  EXPECT_NE(std::string::npos, Read("out.txt").find("error: the envelope does not open (15)"));
  // --check combined with --open, and --packages without --check, are both refused as usage
  // errors.
  EXPECT_EQ(1, Run("--check --open --guid " + Guid(kSiteGuid) + " '" + Path("clean.enc") + "'"));
  EXPECT_EQ(1, Run("--packages '" + dir_ + "' --guid " + Guid(kSiteGuid) + " '" + Path("clean.xml") + "'"));
}

}  // namespace
}  // namespace corvale
