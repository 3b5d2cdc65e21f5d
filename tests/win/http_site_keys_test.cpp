// A site whose operator key the machine pins, through the page's road: the
// library's status list and serial against nginx, with envelopes signed by
// the operator's tool and the key pinned in the real registry by reg import
// of the tool's .reg file.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/envelope.h"
#include "core/text_util.h"
#include "core/win/registry.h"
#include "tests/win/support/child_process.h"
#include "tests/win/support/install_directory.h"
#include "tests/win/support/message_box_watcher.h"
#include "tests/win/support/module_library.h"
#include "tests/win/support/site_pins.h"
#include "tests/win/support/test_files.h"
#include "tests/win/support/test_paths.h"
#include "tests/win/support/test_server.h"

namespace corvale {
namespace {

using test_support::MessageBoxWatcher;
using test_support::SeenBox;

// kSiteGuid and kOtherGuid differ only in their last digit; each test pins keys under one or the
// other, and both SetUp and TearDown unpin both, so no pin carries over from one test to the next.
const char kSiteGuid[] = "{7c3e9a10-52d4-4b8e-9f61-0a2b4c6d8e01}";
const char kOtherGuid[] = "{7c3e9a10-52d4-4b8e-9f61-0a2b4c6d8e02}";
// kSiteId builds the envelope path file/script/pinned_setupinfo.xml.enc that Publish writes and
// EnvelopeUrl names, and the registry subkey under Software\Tovarel\Corvale\corvale that TearDown
// removes.
const char kSiteId[] = "pinned";
const char kUserAgent[] =
    "Mozilla/5.0 (Windows NT 6.1) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.6099.71 Safari/537.36";
// Each session line is the word call followed by one JSON request for tab t1, and the host reads
// the lines from standard input in order; kListCall and kSerialCall take no arguments and depend
// on the properties set by earlier lines.
const char kListCall[] = "call {\"tabid\":\"t1\",\"exfunc\":{\"fname\":\"GetAppsStatusList\",\"args\":[]}}\n";
const char kSerialCall[] = "call {\"tabid\":\"t1\",\"exfunc\":{\"fname\":\"GetSerial\",\"args\":[]}}\n";
// kFailed is the reply when the status list cannot be built (reply 10); the tests search the
// output for it rather than compare the whole output.
const char kFailed[] = "{\"reply\":{\"status\":\"0\", \"reply\":\"10\"}}";

// kXml has one module, Pinned Tool, whose os and browser conditions match kUserAgent (Chrome 120
// on Windows NT 6.1), so the first test can find it in the list whenever the envelope is accepted.
const char kXml[] =
    "<?xml version=\"1.0\" encoding=\"euc-kr\"?>\n<SetupInfo>\n"
    "  <Module id=\"p1\" name=\"Pinned Tool\" version=\"1.0\" cab=\"pkg/tool.exe\" cab2=\"\" option=\"\" must=\"Y\""
    " clsid=\"APPLICATION2:HKLM;Software\\CorvalePinned;Missing\" hash=\"\" helpurl=\"\">\n"
    "    <Condition type=\"os\" version=\"windows[xp-]\" bit=\"32;64\"/>\n"
    "    <Condition type=\"browser\" version=\"chrome[60-]\" bit=\"32\" language=\"ko\"/>\n"
    "  </Module>\n</SetupInfo>\n";

class HttpSiteKeysTest : public ::testing::Test {
 protected:
  // An ASSERT failure here ends the test before it runs, with the reason nginx could not be
  // loaded; server_url_ is taken once so every property and signature in the test uses the same
  // plain-HTTP root.
  void SetUp() override {
    std::string reason;
    ASSERT_TRUE(server_.Load(&reason)) << reason;
    server_url_ = server_.Url("/");
    install_.reset(new test_support::ScopedInstallDirectory(test_support::BinaryDirectory()));
    // The unpins run before each test as well as after it, so a pin left by an interrupted earlier
    // run cannot change what the first session sees.
    test_support::UnpinSite(kSiteGuid);
    test_support::UnpinSite(kOtherGuid);
  }
  void TearDown() override {
    test_support::UnpinSite(kSiteGuid);
    test_support::UnpinSite(kOtherGuid);
    // TearDown removes the subkey named by kSiteId under the library's HKLM key, so nothing
    // written there during a session reaches the next test; the install directory goes last.
    RegDeleteTree(HKEY_LOCAL_MACHINE, std::string("Software\\Tovarel\\Corvale\\corvale\\") + kSiteId, 0);
    install_.reset();
  }

  // Properties sets SKELLANURL, SITEID, SITEGUID, BROWSERUSERAGENT and BROWSERPLATFORM in one
  // SetProperty call; `extra` is appended after the last property, so it must begin with a comma,
  // and MakeVerifyURLSignature has to return 0 for the test to pass.
  std::string Properties(const std::string& guid, const std::string& extra = "") {
    std::string hash;
    EXPECT_EQ(0, MakeVerifyURLSignature(server_url_, &hash));
    return "call {\"tabid\":\"t1\",\"exfunc\":{\"fname\":\"SetProperty\",\"args\":["
           "{\"name\":\"SKELLANURL\",\"value\":\"" + server_url_ + "\"},"
           "{\"name\":\"SITEID\",\"value\":\"" + kSiteId + "\"},"
           "{\"name\":\"SITEGUID\",\"value\":\"" + guid + "\"},"
           "{\"name\":\"BROWSERUSERAGENT\",\"value\":\"" + kUserAgent + "\"},"
           "{\"name\":\"BROWSERPLATFORM\",\"value\":\"Win32\"}" + extra + "]}}\n";
  }

  // RunSession starts pontara-host.exe from the binary directory, feeds `session` to its standard
  // input, waits up to 60000 ms and expects exit code 0; exit_code starts at -1, so a run that
  // reports no code also fails.
  std::string RunSession(const std::string& session) {
    int exit_code = -1;
    std::string output =
        test_support::RunWithInput("\"" + test_support::BinaryDirectory() + "\\pontara-host.exe\"", session, 60000, &exit_code);
    EXPECT_EQ(0, exit_code);
    return output;
  }

  // Publish fails the test on an empty envelope, since the sealing and signing helpers are checked
  // for empty results everywhere else before use.
  void Publish(const std::string& envelope) {
    ASSERT_FALSE(envelope.empty());
    ASSERT_TRUE(server_.WriteDocument(std::string("file/script/") + kSiteId + "_setupinfo.xml.enc", envelope));
  }

  // Signed defaults the server to server_url_ and the GUID to kSiteGuid; the other arguments exist
  // so the refusal test can make blocks signed for another server or site and splice them onto an
  // unsigned envelope.
  std::string Signed(const std::string& key, const std::string& options, const std::string& server = "",
                     const std::string& guid = kSiteGuid) {
    return test_support::SignSetupInfo(kXml, guid, key, server.empty() ? server_url_ : server, options, "pinned");
  }

  // What the access log gained since `before`.
  std::string LogSince(const std::string& before) { return server_.ReadAccessLog().substr(before.size()); }

  std::string EnvelopeUrl() const { return server_url_ + "file/script/" + kSiteId + "_setupinfo.xml.enc"; }

  test_support::TestServer server_;
  std::string server_url_;
  std::unique_ptr<test_support::ScopedInstallDirectory> install_;
};

// The same status list as for a site nobody pins, without a box.
TEST_F(HttpSiteKeysTest, SignedEnvelopeOfAPinnedSiteListsAsToday) {
  // The first run, with no pin, records the reference output; after pinning, the signed envelope
  // must produce exactly the same bytes.
  Publish(test_support::SealSetupInfo(kXml, kSiteGuid, false, "pinned"));
  std::string unpinned = RunSession(Properties(kSiteGuid) + kListCall);
  ASSERT_NE(std::string::npos, unpinned.find("\"name\":\"Pinned Tool\"")) << unpinned;

  // The last argument false leaves RequireSiteKeys off; the policy test passes true.
  ASSERT_TRUE(test_support::PinSiteKeys(kSiteGuid, {test_support::kSiteKey}, false));
  Publish(Signed(test_support::kSiteKey, "--origins \"" + server_.SecureUrl("/log/") + "\""));
  // The watcher catches boxes titled Corvale, and an empty Seen() proves the pinned path raised
  // none.
  MessageBoxWatcher boxes("Corvale", true);
  EXPECT_EQ(unpinned, RunSession(Properties(kSiteGuid) + kListCall));
  EXPECT_TRUE(boxes.Seen().empty());
}

// Someone who knows only the site GUID reseals the setup info, or reuses an
// operator block made for something else: each is the signature failure.
TEST_F(HttpSiteKeysTest, ResealedOrMisusedEnvelopesAreRefused) {
  ASSERT_TRUE(test_support::PinSiteKeys(kSiteGuid, {test_support::kSiteKey}, false));
  std::string base = test_support::SealSetupInfo(kXml, kSiteGuid, false, "pinned");
  ASSERT_FALSE(base.empty());
  std::string good = Signed(test_support::kSiteKey, "--origins \"http://127.0.0.1:1/a/\"");
  ASSERT_FALSE(good.empty());
  // other_guid and other_server are operator blocks cut from envelopes signed with the pinned key,
  // one for kOtherGuid and one for a server on port 1; appended to the unsigned base they make
  // envelopes whose block is genuine but bound to something else.
  std::string other_guid =
      test_support::OperatorBlockOf(test_support::SignSetupInfo(kXml, kOtherGuid, test_support::kSiteKey, server_url_, "", "other"));
  std::string other_server = test_support::OperatorBlockOf(Signed(test_support::kSiteKey, "", "http://127.0.0.1:1/"));
  std::string expired = Signed(test_support::kSiteKey, "--expires 2020-01-01T00:00:00Z");
  ASSERT_FALSE(other_guid.empty());
  ASSERT_FALSE(other_server.empty());
  ASSERT_FALSE(expired.empty());
  struct Case {
    const char* what;
    std::string envelope;
    std::string reason;
  } cases[] = {
      {"no operator signature", base, "the operator signature is missing"},
      {"signed by an unpinned key", Signed(test_support::kNextKey, ""),
       "the operator signature does not verify with a pinned key"},
      {"block made for another site GUID", base + other_guid,
       "the operator signature does not verify with a pinned key"},
      {"block made for another server", base + other_server,
       "the operator signature does not verify with a pinned key"},
      {"origins line edited", ReplaceAll(good, "origins=http://127.0.0.1:1/a/", "origins=http://127.0.0.1:1/"),
       "the operator signature does not verify with a pinned key"},
      {"expired", expired, "the operator signature has expired (2020-01-01T00:00:00Z)"},
      {"garbled block", ReplaceAll(good, "expires=", "expires:"), "the operator signature block is malformed"},
  };
  // Each case publishes its envelope, snapshots the access log and expects two boxes: the format
  // report with error 15, the downloaded text and the case's reason, and then the list's own
  // failure with ErrCode -8.
  for (const Case& c : cases) {
    ASSERT_FALSE(c.envelope.empty()) << c.what;
    Publish(c.envelope);
    std::string before = server_.ReadAccessLog();
    MessageBoxWatcher boxes("Corvale", true);
    EXPECT_NE(std::string::npos, RunSession(Properties(kSiteGuid) + kListCall).find(kFailed)) << c.what;
    std::vector<SeenBox> seen = test_support::WaitForBoxes(&boxes, 2);
    ASSERT_EQ(2u, seen.size()) << c.what;
    EXPECT_EQ("  * ENC XML Format Error\n  * URL : " + EnvelopeUrl() + "\n  * DownLoaded : " + c.envelope +
                  "\n  * Error : 15\n  * Operator signature : " + c.reason,
              seen[0].text)
        << c.what;
    EXPECT_EQ(0u, seen[1].text.find("[10] - ErrCode[-8] : GetAppsStatusList")) << c.what;
    // The envelope was the one request.
    std::string log = LogSince(before);
    // Exactly one new line in the access log means the envelope was the only request, so a refused
    // envelope stops the session before any module check reaches the server.
    EXPECT_EQ(1, static_cast<int>(std::count(log.begin(), log.end(), '\n'))) << c.what << "\n" << log;
    EXPECT_NE(std::string::npos, log.find("_setupinfo.xml.enc")) << c.what;
  }
}

TEST_F(HttpSiteKeysTest, TwoPinnedKeysOpenEnvelopesSignedWithEither) {
  // Both keys are pinned at once, and each in turn signs the published envelope; either one has to
  // yield the listed module with no box.
  ASSERT_TRUE(test_support::PinSiteKeys(kSiteGuid, {test_support::kSiteKey, test_support::kNextKey}, false));
  for (const char* key : {test_support::kSiteKey, test_support::kNextKey}) {
    Publish(Signed(key, ""));
    MessageBoxWatcher boxes("Corvale", true);
    std::string output = RunSession(Properties(kSiteGuid) + kListCall);
    EXPECT_NE(std::string::npos, output.find("\"name\":\"Pinned Tool\"")) << key << "\n" << output;
    EXPECT_TRUE(boxes.Seen().empty()) << key;
  }
}

// With the policy, a page naming a site nobody pinned gets nothing, and its
// server is not even asked.
TEST_F(HttpSiteKeysTest, RequireSiteKeysRefusesAnUnpinnedSiteBeforeAnyRequest) {
  // Pinning kOtherGuid with true turns RequireSiteKeys on while kSiteGuid stays unpinned; the
  // report's DownLoaded field is empty and the access log is unchanged, because the refusal comes
  // before the download.
  ASSERT_TRUE(test_support::PinSiteKeys(kOtherGuid, {test_support::kSiteKey}, true));
  Publish(test_support::SealSetupInfo(kXml, kSiteGuid, false, "pinned"));
  std::string before = server_.ReadAccessLog();
  MessageBoxWatcher boxes("Corvale", true);
  EXPECT_NE(std::string::npos, RunSession(Properties(kSiteGuid) + kListCall).find(kFailed));
  std::vector<SeenBox> seen = test_support::WaitForBoxes(&boxes, 2);
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ("  * ENC XML Format Error\n  * URL : " + EnvelopeUrl() +
                "\n  * DownLoaded : \n  * Error : 15\n  * Operator signature : no key is pinned for this site and "
                "RequireSiteKeys is 1",
            seen[0].text);
  EXPECT_EQ("", LogSince(before));
}

// A pinned site's serial server is asked only below a prefix its operator
// signed; elsewhere the serial comes from the machine, as when the server
// does not answer.
TEST_F(HttpSiteKeysTest, SerialServerOutsideTheSignedOriginsIsNotAsked) {
  ASSERT_TRUE(test_support::PinSiteKeys(kSiteGuid, {test_support::kSiteKey}, false));
  // Both prefixes serve the same serial, so only the access log shows which server was asked.
  ASSERT_TRUE(server_.WriteDocument("allowed/serial.txt", "ABCDEF01-23456789"));
  ASSERT_TRUE(server_.WriteDocument("other/serial.txt", "ABCDEF01-23456789"));
  // The signed origins cover only /allowed/ on the HTTPS URL, so /other/ on the same host lies
  // outside them.
  Publish(Signed(test_support::kSiteKey, "--origins \"" + server_.SecureUrl("/allowed/") + "\""));
  // serial_properties sets SKELLANADMINURL and SERIALPATH in a separate SetProperty call; the
  // serial is fetched from the admin URL with serial.txt appended.
  auto serial_properties = [&](const std::string& admin) {
    return "call {\"tabid\":\"t1\",\"exfunc\":{\"fname\":\"SetProperty\",\"args\":["
           "{\"name\":\"SKELLANADMINURL\",\"value\":\"" + admin + "\"},"
           "{\"name\":\"SERIALPATH\",\"value\":\"serial.txt\"}]}}\n";
  };
  std::string before = server_.ReadAccessLog();
  // The list call comes first so the envelope verifies in this session; then one serial call is
  // made with /other/ and one with /allowed/, and only the second may appear in the log.
  std::string output = RunSession(Properties(kSiteGuid) + kListCall + serial_properties(server_.SecureUrl("/other/")) +
                                  kSerialCall + serial_properties(server_.SecureUrl("/allowed/")) + kSerialCall);
  std::string log = LogSince(before);
  EXPECT_EQ(std::string::npos, log.find("/other/serial.txt")) << log;
  EXPECT_NE(std::string::npos, log.find("/allowed/serial.txt")) << log;
  EXPECT_NE(std::string::npos, output.find("\"reply\":\"ABCDEF01-23456789\"")) << output;

  // Before any envelope of the site verified, no serial server is asked.
  before = server_.ReadAccessLog();
  // A new host process that makes no list call has verified nothing, so even the allowed prefix
  // draws no request.
  RunSession(Properties(kSiteGuid) + serial_properties(server_.SecureUrl("/allowed/")) + kSerialCall);
  EXPECT_EQ("", LogSince(before));
}

}  // namespace
}  // namespace corvale
