// A page's status request from end to end: a site sealed with the operator's
// tool and served by nginx, the machine's real registry, files, service and
// processes deciding each module's state, and the page session run through
// the stand-in host, the bridge plug-in and the library.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/envelope.h"
#include "core/win/registry.h"
#include "core/win/scoped_handles.h"
#include "core/win/wide_text.h"
#include "tests/win/support/child_process.h"
#include "tests/win/support/fixture_files.h"
#include "tests/win/support/install_directory.h"
#include "tests/win/support/message_box_watcher.h"
#include "tests/win/support/module_library.h"
#include "tests/win/support/running_program.h"
#include "tests/win/support/test_paths.h"
#include "tests/win/support/test_files.h"
#include "tests/win/support/test_server.h"

namespace corvale {
namespace {

using test_support::MessageBoxWatcher;
using test_support::SeenBox;

// Every name below is written into the real registry, the service manager or HKCR, and TearDown
// deletes each of them; the names carry E2E or e2e markers to avoid clashing with real entries.
const char kSiteGuid[] = "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}";
const char kSiteId[] = "e2e";
const char kServiceName[] = "CorvaleE2ESvc";
const char kToolKey[] = "Software\\CorvaleE2E";
// The two ActiveX CLSIDs are registered identically, but only kActiveXAllowed gets an Ext\Stats
// AllowedDomains entry, and that difference alone makes m2 report not installed.
const char kActiveXAllowed[] = "{C0A1B2C3-0000-4000-8000-000000000001}";
const char kActiveXBlocked[] = "{C0A1B2C3-0000-4000-8000-000000000002}";
const char kNpapiKey[] = "Software\\MozillaPlugins\\@corvale.test/e2e";
const char kBridgeKey[] = "Software\\Tovarel\\Pontara\\e2ebridge";
const char kUserAgent[] =
    "Mozilla/5.0 (Windows NT 6.1) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.6099.71 Safari/537.36";

std::string Module(const std::string& id, const std::string& name, const std::string& version,
                   const std::string& must, const std::string& clsid, const std::string& os = "windows[xp-]",
                   const std::string& browser = "chrome[60-]") {
  return "  <Module id=\"" + id + "\" name=\"" + name + "\" version=\"" + version + "\" cab=\"http://127.0.0.1/" + id +
         ".cab\" cab2=\"\" option=\"\" must=\"" + must + "\" clsid=\"" + clsid +
         "\" hash=\"\" helpurl=\"\">\n"
         "    <Condition type=\"os\" version=\"" + os + "\" bit=\"32;64\"/>\n"
         "    <Condition type=\"browser\" version=\"" + browser + "\" bit=\"32\" language=\"ko\"/>\n"
         "  </Module>\n";
}

// SiteSetupInfo gives one module per case the machine is prepared for: m1 installed, m2 blocked,
// m3 older than required (update), m4 bridge, m5 stopped service, m6 Self_Check tool, m7 [F]
// version, m8 missing value, and m9 and m10 filtered out by their conditions.
std::string SiteSetupInfo() {
  return "<?xml version=\"1.0\" encoding=\"euc-kr\"?>\n<SetupInfo>\n" +
         Module("m1", "Alpha Control", "1.2.3.4", "Y", kActiveXAllowed) +
         Module("m2", "Blocked Control", "1.2.3.4", "N", kActiveXBlocked) +
         Module("m3", "Beta Plugin", "1.2.3.5", "Y", "application/x-corvale-single") +
         Module("m4", "Gamma Bridge", "1.0", "N", "PONTARA:corvale;e2ebridge") +
         Module("m5", "Delta Service", "2.5.0.0", "Y", std::string("APPLICATION:") + kServiceName) +
         Module("m6", "Epsilon Tool", "Self_Check", "N", "APPLICATION2:HKLM;Software\\CorvaleE2E;ToolPath") +
         Module("m7", "Zeta Forced", "1.2.0.0;[F]", "N", "application/x-corvale-other") +
         Module("m8", "Eta Missing", "1.0", "Y", "APPLICATION2:HKLM;Software\\CorvaleE2E;Missing") +
         Module("m9", "Old Windows Only", "1.0", "Y", kActiveXAllowed, "windows[-xp]") +
         Module("m10", "Firefox Only", "1.0", "Y", kActiveXAllowed, "windows[xp-]", "firefox[1-]") +
         "</SetupInfo>\n";
}

class HttpStatusListTest : public ::testing::Test {
 protected:
  // The install directory must exist before PrepareMachine and the sessions run; PrepareMachine
  // writes the registry and creates the service that decide every module state in kAll.
  void SetUp() override {
    std::string reason;
    ASSERT_TRUE(server_.Load(&reason)) << reason;
    install_.reset(new test_support::ScopedInstallDirectory(test_support::BinaryDirectory()));
    PrepareMachine();
  }
  // TearDown reverses PrepareMachine: it drops the install directory, deletes the service and
  // every registry key written, and finally stops the idle program that a test may have started.
  void TearDown() override {
    install_.reset();
    RemoveService();
    RegDeleteTree(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kActiveXAllowed, 0);
    RegDeleteTree(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kActiveXBlocked, 0);
    RegDeleteTree(HKEY_CURRENT_USER, std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Ext\\Stats\\") +
                                         kActiveXAllowed, 0);
    RegDeleteTree(HKEY_CURRENT_USER, kNpapiKey, 0);
    RegDeleteTree(HKEY_LOCAL_MACHINE, kBridgeKey, 0);
    RegDeleteTree(HKEY_LOCAL_MACHINE, kToolKey, 0);
    idle_.reset();
  }

  // Installed, blocked, outdated, newer, stopped and missing modules.
  void PrepareMachine() {
    std::string dll = testing_support::FixturePath("version_single.dll");  // 1.2.3.4, file 1.2.0.0
    for (const char* clsid : {kActiveXAllowed, kActiveXBlocked}) {
      ASSERT_EQ(0, RegWriteString(HKEY_CLASSES_ROOT, std::string("CLSID\\") + clsid + "\\InprocServer32", "", dll, 0));
    }
    // The AllowedDomains\* value under iexplore is written only for kActiveXAllowed, so m1 counts
    // as installed while m2, registered the same way, stays not installed.
    ASSERT_EQ(0, RegWriteString(HKEY_CURRENT_USER,
                                std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Ext\\Stats\\") +
                                    kActiveXAllowed + "\\iexplore\\AllowedDomains\\*",
                                "", "", 0));
    ASSERT_EQ(0, RegWriteString(HKEY_CURRENT_USER, kNpapiKey, "Path", dll, 0));
    // The bridge key's default value is the DLL path, a bar and e2e; m4's clsid
    // PONTARA:corvale;e2ebridge resolves through this key and reports 1,2,3,4 installed.
    ASSERT_EQ(0, RegWriteString(HKEY_LOCAL_MACHINE, kBridgeKey, "", dll + "|e2e", 0));
    std::string idle = testing_support::FixturePath("idle_program.exe");
    // ToolPath points m6's APPLICATION2 check at idle_program.exe; m8 names the value Missing
    // under the same key, which is never written.
    ASSERT_EQ(0, RegWriteString(HKEY_LOCAL_MACHINE, kToolKey, "ToolPath", idle, 0));
    CreateStoppedService(testing_support::FixturePath("fixture_service.exe"));
  }

  // CreateStoppedService deletes any service of that name first so CreateServiceW does not meet an
  // existing one; a demand-start service that is never started stays stopped, which m5 expects as
  // service not running.
  void CreateStoppedService(const std::string& path) {
    RemoveService();
    SC_HANDLE manager = OpenSCManagerW(NULL, NULL, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(nullptr, manager);
    // The binary path is quoted so a fixture directory containing spaces still names one
    // executable; a failure here is an EXPECT, so the handles are still closed.
    SC_HANDLE service = CreateServiceW(manager, ToWide(kServiceName).c_str(), ToWide(kServiceName).c_str(),
                                       SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                                       SERVICE_ERROR_IGNORE, ToWide("\"" + path + "\"").c_str(), NULL, NULL, NULL,
                                       NULL, NULL);
    EXPECT_NE(nullptr, service);
    if (service != NULL) CloseServiceHandle(service);
    CloseServiceHandle(manager);
  }

  // RemoveService does nothing when the manager cannot be opened or the service does not exist, so
  // TearDown and CreateStoppedService can call it whatever state was left behind.
  void RemoveService() {
    SC_HANDLE manager = OpenSCManagerW(NULL, NULL, SC_MANAGER_ALL_ACCESS);
    if (manager == NULL) return;
    SC_HANDLE service = OpenServiceW(manager, ToWide(kServiceName).c_str(), SERVICE_ALL_ACCESS);
    if (service != NULL) {
      DeleteService(service);
      CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
  }

  // Page properties for a server URL, with the DOMAINHASH the site
  // operator's tool prints for it.
  std::string PropertiesCall(const std::string& server_url, const std::string& extra = "") {
    // PropertiesCall requires MakeVerifyURLSignature to return 0;
    // ForeignServerIsRefusedBeforeAnyDownload sends a DOMAINHASH computed for another URL in a
    // later SetProperty call.
    std::string hash;
    EXPECT_EQ(0, MakeVerifyURLSignature(server_url, &hash));
    return "call {\"tabid\":\"t1\",\"exfunc\":{\"fname\":\"SetProperty\",\"args\":["
           "{\"name\":\"SKELLANURL\",\"value\":\"" + server_url + "\"},"
           "{\"name\":\"SITEID\",\"value\":\"" + kSiteId + "\"},"
           "{\"name\":\"SITEGUID\",\"value\":\"" + kSiteGuid + "\"},"
           "{\"name\":\"BROWSERUSERAGENT\",\"value\":\"" + kUserAgent + "\"},"
           "{\"name\":\"BROWSERPLATFORM\",\"value\":\"Win32\"}" + extra + "]}}\n";
  }

  std::string RunSession(const std::string& session) {
    int exit_code = -1;
    std::string output =
        test_support::RunWithInput("\"" + test_support::BinaryDirectory() + "\\pontara-host.exe\"", session, 60000, &exit_code);
    EXPECT_EQ(0, exit_code);
    return output;
  }

  // PublishSite writes the envelope under the path the site ID gives,
  // file/script/e2e_setupinfo.xml.enc, which is also the URL in the stage reports.
  void PublishSite(const std::string& envelope) {
    ASSERT_FALSE(envelope.empty());
    ASSERT_TRUE(server_.WriteDocument(std::string("file/script/") + kSiteId + "_setupinfo.xml.enc", envelope));
  }

  test_support::TestServer server_;
  std::unique_ptr<test_support::ScopedInstallDirectory> install_;
  // idle_ keeps idle_program.exe running for the tests that start it; the expected installed state
  // of m6 is observed with that program running.
  std::unique_ptr<test_support::RunningProgram> idle_;
};

// Entry writes one plugin object exactly as the host prints it, including its runs of spaces;
// `installed` uses commas (1,2,3,4) while `version` keeps the XML's dots, and the environment
// block is fixed to the Module defaults.
std::string Entry(const std::string& name, const std::string& id, bool must, const std::string& identify,
                  const std::string& type, const std::string& version, const std::string& installed,
                  const std::string& status) {
  return "    {    \"name\":\"" + name + "\",    \"id\":\"" + id + "\",    \"must\":\"" + (must ? "true" : "false") +
         "\",    \"identify\":\"" + identify + "\",    \"type\":\"" + type + "\",    \"url\":\"http://127.0.0.1/" +
         id + ".cab\",    \"url2\":\"\",    \"version\":\"" + version +
         "\",    \"enviroment\":{      \"os\":\"windows[xp-](32;64)\",      \"browser\":\"chrome[60-](32)\",      "
         "\"language\":\"ko\"    },    \"status\":{      \"version\":\"" + installed + "\",      \"status\":\"" +
         status + "\"    }  }";
}

// Document fixes the local block to windows 7(64) and Chrome 120.0.6099.71 with kUserAgent, so the
// expected output is only valid on the machine setup these tests target; an empty `entries` gives
// an empty plugins array.
std::string Document(const std::string& entries) {
  return std::string("{  \"local\":{    \"platform\":\"windows 7(64)\" ,    \"browser\":\"chrome[120.0.6099.71]\" ,  "
                     "  \"useragent\":\"") +
         kUserAgent + "\"  },  \"plugins\":[" + entries + "  ]}";
}

// Reply embeds the document as a JSON value; NamesWithQuotesAndBackslashesReachThePage builds the
// quoted-string form itself.
std::string Reply(const std::string& document) { return "{\"reply\":{\"status\":\"0\", \"reply\":" + document + "}}"; }

// kAll lists m1 to m8 in XML order; m9 (windows[-xp]) and m10 (firefox) are absent, m7 reports
// 1,2,0,0 from the DLL's file version because of [F] while its version field drops the suffix, and
// m8 has an empty installed version.
const std::string kAll =
    Entry("Alpha Control", "m1", true, kActiveXAllowed, "ACTIVEX", "1.2.3.4", "1,2,3,4", "installed") + "," +
    Entry("Blocked Control", "m2", false, kActiveXBlocked, "ACTIVEX", "1.2.3.4", "1,2,3,4", "not installed") + "," +
    Entry("Beta Plugin", "m3", true, "application/x-corvale-single", "NPAPI", "1.2.3.5", "1,2,3,4", "update") + "," +
    Entry("Gamma Bridge", "m4", false, "corvale;e2ebridge", "PONTARA", "1.0", "1,2,3,4", "installed") + "," +
    Entry("Delta Service", "m5", true, kServiceName, "APPLICATION", "2.5.0.0", "2,5,0,0", "service not running...") +
    "," +
    Entry("Epsilon Tool", "m6", false, "HKLM;Software\\\\CorvaleE2E;ToolPath", "APPLICATION2", "Self_Check",
          "Self_Check", "installed") +
    "," + Entry("Zeta Forced", "m7", false, "application/x-corvale-other", "NPAPI", "1.2.0.0", "1,2,0,0", "installed") +
    "," + Entry("Eta Missing", "m8", true, "HKLM;Software\\\\CorvaleE2E;Missing", "APPLICATION2", "1.0", "",
                "not installed");

TEST_F(HttpStatusListTest, EveryModuleStateThroughThePage) {
  // The exact output is two lines: reply 0 for SetProperty, then the full document; any change to
  // a module state, field order or spacing breaks this comparison.
  PublishSite(test_support::SealSetupInfo(SiteSetupInfo(), kSiteGuid, false, "e2e"));
  idle_.reset(new test_support::RunningProgram(testing_support::FixturePath("idle_program.exe")));
  MessageBoxWatcher boxes("Corvale", true);
  std::string output = RunSession(PropertiesCall(server_.Url("/")) +
                                  "call {\"tabid\":\"t1\",\"exfunc\":{\"fname\":\"GetAppsStatusList\",\"args\":[]}}\n");
  EXPECT_EQ("{\"reply\":{\"status\":\"0\", \"reply\":\"0\"}}\n" + Reply(Document(kAll)) + "\n", output);
  EXPECT_TRUE(boxes.Seen().empty());
}

}  // namespace
}  // namespace corvale

namespace corvale {
namespace {

TEST_F(HttpStatusListTest, SelectionsAndHttps) {
  // The envelope is sealed with true and the page uses the HTTPS URL; must=Y modules go to
  // GetMustAppsStatusList and the rest to GetOptionAppsStatusList, each in XML order and each
  // without m9 and m10.
  PublishSite(test_support::SealSetupInfo(SiteSetupInfo(), kSiteGuid, true, "e2e"));
  idle_.reset(new test_support::RunningProgram(testing_support::FixturePath("idle_program.exe")));
  std::string must =
      Entry("Alpha Control", "m1", true, kActiveXAllowed, "ACTIVEX", "1.2.3.4", "1,2,3,4", "installed") + "," +
      Entry("Beta Plugin", "m3", true, "application/x-corvale-single", "NPAPI", "1.2.3.5", "1,2,3,4", "update") + "," +
      Entry("Delta Service", "m5", true, kServiceName, "APPLICATION", "2.5.0.0", "2,5,0,0", "service not running...") +
      "," + Entry("Eta Missing", "m8", true, "HKLM;Software\\\\CorvaleE2E;Missing", "APPLICATION2", "1.0", "",
                  "not installed");
  std::string output = RunSession(PropertiesCall(server_.SecureUrl("/")) +
                                  "call {\"tabid\":\"t1\",\"exfunc\":{\"fname\":\"GetMustAppsStatusList\",\"args\":[]}}\n"
                                  "call {\"tabid\":\"t1\",\"exfunc\":{\"fname\":\"GetOptionAppsStatusList\",\"args\":[]}}\n");
  std::string optional =
      Entry("Blocked Control", "m2", false, kActiveXBlocked, "ACTIVEX", "1.2.3.4", "1,2,3,4", "not installed") + "," +
      Entry("Gamma Bridge", "m4", false, "corvale;e2ebridge", "PONTARA", "1.0", "1,2,3,4", "installed") + "," +
      Entry("Epsilon Tool", "m6", false, "HKLM;Software\\\\CorvaleE2E;ToolPath", "APPLICATION2", "Self_Check",
            "Self_Check", "installed") +
      "," + Entry("Zeta Forced", "m7", false, "application/x-corvale-other", "NPAPI", "1.2.0.0", "1,2,0,0", "installed");
  EXPECT_EQ("{\"reply\":{\"status\":\"0\", \"reply\":\"0\"}}\n" + Reply(Document(must)) + "\n" +
                Reply(Document(optional)) + "\n",
            output);
}

// A double quote in a name makes the document invalid JSON: the page gets
// it as a quoted string (double quotes escaped). A backslash is doubled, so
// the document stays JSON and the page reads the name as the site wrote it.
TEST_F(HttpStatusListTest, NamesWithQuotesAndBackslashesReachThePage) {
  // The first case's &quot; entity decodes to a bare double quote, which the host puts into the
  // document unescaped; the second case's backslashes come out doubled in the JSON.
  const struct {
    const char* in_xml;
    const char* in_json;
    bool quoted;
  } cases[] = {
      {"Say &quot;hi&quot;", "Say \"hi\"", true},
      {"C:\\Tools\\Agent", "C:\\\\Tools\\\\Agent", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in_json);
    PublishSite(test_support::SealSetupInfo(
        "<SetupInfo>" + Module("m1", c.in_xml, "1.2.3.4", "Y", kActiveXAllowed) + "</SetupInfo>", kSiteGuid, false,
        "e2e"));
    MessageBoxWatcher boxes("Corvale", true);
    std::string output = RunSession(PropertiesCall(server_.Url("/")) +
                                    "call {\"tabid\":\"t1\",\"exfunc\":{\"fname\":\"GetAppsStatusList\",\"args\":[]}}\n");
    std::string document =
        Document(Entry(c.in_json, "m1", true, kActiveXAllowed, "ACTIVEX", "1.2.3.4", "1,2,3,4", "installed"));
    std::string reply = Reply(document);
    // In the quoted case the expected reply escapes every double quote of the document and wraps
    // it in a string, so `"Say "hi""` becomes part of `\"name\":\"Say \"hi\"\"`.
    if (c.quoted) {
      std::string quoted;
      for (char ch : document) {
        if (ch == '"') quoted += '\\';
        quoted += ch;
      }
      reply = "{\"reply\":{\"status\":\"0\", \"reply\":\"" + quoted + "\"}}";
    }
    EXPECT_EQ("{\"reply\":{\"status\":\"0\", \"reply\":\"0\"}}\n" + reply + "\n", output);
    EXPECT_TRUE(boxes.Seen().empty());
  }
}

TEST_F(HttpStatusListTest, NothingAppliesGivesAnEmptyList) {
  // The only module requires windows[-xp], which Windows NT 6.1 does not meet, so the list
  // succeeds with status 0 and an empty plugins array rather than an error.
  PublishSite(test_support::SealSetupInfo(
      "<SetupInfo>" + Module("x1", "Old", "1.0", "Y", kActiveXAllowed, "windows[-xp]") + "</SetupInfo>", kSiteGuid,
      false, "e2e"));
  std::string output = RunSession(PropertiesCall(server_.Url("/")) +
                                  "call {\"tabid\":\"t1\",\"exfunc\":{\"fname\":\"GetAppsStatusList\",\"args\":[]}}\n");
  EXPECT_EQ("{\"reply\":{\"status\":\"0\", \"reply\":\"0\"}}\n" + Reply(Document("")) + "\n", output);
}

// Each failing stage shows its report, then the list's own failure box.
TEST_F(HttpStatusListTest, FailuresReportTheirStage) {
  std::string url = server_.Url("/");
  std::string hash;
  ASSERT_EQ(0, MakeVerifyURLSignature(url, &hash));
  // inputs_with rebuilds the argument list the list failure box prints: URL, setup-info path,
  // hash, site ID, GUID, user agent and platform, ending in ) Failed; the path is empty unless
  // SETUPINFOPATH was set.
  auto inputs_with = [&](const std::string& path) {
    return "\"" + url + "\" , \"" + path + "\" , \"" + hash + "\" , \"e2e\" , \"" + std::string(kSiteGuid) + "\" , \"" +
           kUserAgent + "\" , \"Win32\" ) Failed";
  };
  std::string inputs = inputs_with("");
  const std::string list_call = "call {\"tabid\":\"t1\",\"exfunc\":{\"fname\":\"GetAppsStatusList\",\"args\":[]}}\n";
  const std::string failed = "{\"reply\":{\"status\":\"0\", \"reply\":\"10\"}}";
  const std::string envelope_url = url + "file/script/e2e_setupinfo.xml.enc";

  {  // A setup-info path where nothing is published: the download fails with the status code.
    MessageBoxWatcher boxes("Corvale", true);
    // SETUPINFOPATH replaces the default envelope path; the 404 gives error 2 in a box without the
    // error icon, while the list's ErrCode -7 box has the error icon.
    std::string path_property = ",{\"name\":\"SETUPINFOPATH\",\"value\":\"/none/missing.xml.enc\"}";
    EXPECT_NE(std::string::npos, RunSession(PropertiesCall(url, path_property) + list_call).find(failed));
    std::vector<SeenBox> seen = test_support::WaitForBoxes(&boxes, 2);
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ("  * ENC XML DownLoad Error\n  * URL : " + url + "none/missing.xml.enc\n  * Error : 2", seen[0].text);
    EXPECT_FALSE(seen[0].has_error_icon);
    EXPECT_EQ("[10] - ErrCode[-7] : GetAppsStatusList : GetPluginStatusList( " + inputs_with("/none/missing.xml.enc"),
              seen[1].text);
    EXPECT_TRUE(seen[1].has_error_icon);
  }
  {  // An absolute setup-info path is refused: the URL is empty, nothing is
     // asked of any server, and the download report says so.
    MessageBoxWatcher boxes("Corvale", true);
    std::string before = server_.ReadAccessLog();
    const std::string absolute = url + "file/script/e2e_setupinfo.xml.enc";
    std::string path_property = ",{\"name\":\"SETUPINFOPATH\",\"value\":\"" + absolute + "\"}";
    EXPECT_NE(std::string::npos, RunSession(PropertiesCall(url, path_property) + list_call).find(failed));
    std::vector<SeenBox> seen = test_support::WaitForBoxes(&boxes, 2);
    ASSERT_EQ(2u, seen.size());
    const std::string report = "  * ENC XML DownLoad Error\n  * URL : \n  * Error : ";
    EXPECT_EQ(report, seen[0].text.substr(0, report.size()));
    // The error number after an empty URL is only required to be positive, and the unchanged
    // access log shows the absolute path was never requested.
    EXPECT_GT(std::atoi(seen[0].text.c_str() + std::min(report.size(), seen[0].text.size())), 0) << seen[0].text;
    EXPECT_EQ("[10] - ErrCode[-7] : GetAppsStatusList : GetPluginStatusList( " + inputs_with(absolute), seen[1].text);
    EXPECT_EQ(before, server_.ReadAccessLog());
  }
  {  // Not an envelope at all: no signature block, the format report with 14.
    // Plain text has no signature block, so it fails format checking with error 14 and the report
    // echoes the downloaded text.
    PublishSite("just some text");
    MessageBoxWatcher boxes("Corvale", true);
    RunSession(PropertiesCall(url) + list_call);
    std::vector<SeenBox> seen = test_support::WaitForBoxes(&boxes, 2);
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ("  * ENC XML Format Error\n  * URL : " + envelope_url + "\n  * DownLoaded : just some text\n  * Error : 14",
              seen[0].text);
    EXPECT_EQ("[10] - ErrCode[-8] : GetAppsStatusList : GetPluginStatusList( " + inputs, seen[1].text);
  }
  {  // Sealed for another site: the signature does not match.
    // Sealing with another GUID gives a well-formed envelope that fails the signature check for
    // kSiteGuid: error 15 and ErrCode -8 with the default inputs.
    std::string envelope = test_support::SealSetupInfo(SiteSetupInfo(), "{11111111-2222-3333-4444-555555555555}", true, "e2e");
    PublishSite(envelope);
    MessageBoxWatcher boxes("Corvale", true);
    RunSession(PropertiesCall(url) + list_call);
    std::vector<SeenBox> seen = test_support::WaitForBoxes(&boxes, 2);
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ("  * ENC XML Format Error\n  * URL : " + envelope_url + "\n  * DownLoaded : " + envelope +
                  "\n  * Error : 15",
              seen[0].text);
    EXPECT_EQ("[10] - ErrCode[-8] : GetAppsStatusList : GetPluginStatusList( " + inputs, seen[1].text);
  }
  {  // A script without modules.
    // A verified script with no Module element fails at the module stage, and the report shows the
    // decoded XML and ErrCode -9.
    PublishSite(test_support::SealSetupInfo("<SetupInfo><Other/></SetupInfo>", kSiteGuid, false, "e2e"));
    MessageBoxWatcher boxes("Corvale", true);
    RunSession(PropertiesCall(url) + list_call);
    std::vector<SeenBox> seen = test_support::WaitForBoxes(&boxes, 2);
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ("  * ENC XML GetModule Error\n  * URL : " + envelope_url + "\n  * XML : <SetupInfo><Other/></SetupInfo>",
              seen[0].text);
    EXPECT_EQ("[10] - ErrCode[-9] : GetAppsStatusList : GetPluginStatusList( " + inputs, seen[1].text);
  }
}

TEST_F(HttpStatusListTest, ForeignServerIsRefusedBeforeAnyDownload) {
  PublishSite(test_support::SealSetupInfo(SiteSetupInfo(), kSiteGuid, false, "e2e"));
  std::string before = server_.ReadAccessLog();
  // The page vouched for another server: its DOMAINHASH does not match.
  std::string other_hash;
  // The later SetProperty call replaces DOMAINHASH with one made for modules.example.com, so the
  // check fails with ErrCode -6 in a single box before any download, as the unchanged access log
  // shows.
  ASSERT_EQ(0, MakeVerifyURLSignature("http://modules.example.com/", &other_hash));
  MessageBoxWatcher boxes("Corvale", true);
  std::string output = RunSession(PropertiesCall(server_.Url("/")) +
                                  "call {\"tabid\":\"t1\",\"exfunc\":{\"fname\":\"SetProperty\",\"args\":["
                                  "{\"name\":\"DOMAINHASH\",\"value\":\"" + other_hash + "\"}]}}\n"
                                  "call {\"tabid\":\"t1\",\"exfunc\":{\"fname\":\"GetAppsStatusList\",\"args\":[]}}\n");
  EXPECT_NE(std::string::npos, output.find("{\"reply\":{\"status\":\"0\", \"reply\":\"10\"}}"));
  std::vector<SeenBox> seen = test_support::WaitForBoxes(&boxes, 1);
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ(0u, seen[0].text.find("[10] - ErrCode[-6] : GetAppsStatusList"));
  EXPECT_EQ(before, server_.ReadAccessLog());
}

TEST_F(HttpStatusListTest, MissingPropertiesAreNamed) {
  MessageBoxWatcher boxes("Corvale", true);
  // Only SITEGUID and BROWSERPLATFORM are set, so the call returns reply 9 and the single box
  // names the four missing properties in a fixed order, each followed by a comma.
  std::string output = RunSession(
      "call {\"tabid\":\"t1\",\"exfunc\":{\"fname\":\"SetProperty\",\"args\":[{\"name\":\"SITEGUID\",\"value\":\"g\"},"
      "{\"name\":\"BROWSERPLATFORM\",\"value\":\"Win32\"}]}}\n"
      "call {\"tabid\":\"t1\",\"exfunc\":{\"fname\":\"GetAppsStatusList\",\"args\":[]}}\n");
  EXPECT_NE(std::string::npos, output.find("{\"reply\":{\"status\":\"0\", \"reply\":\"9\"}}"));
  std::vector<SeenBox> seen = test_support::WaitForBoxes(&boxes, 1);
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ("[9] : GetAppsStatusList : Not Exist Property(  \"SKELLANURL\" ,  \"DOMAINHASH\" ,  \"SITEID\" ,  "
            "\"BROWSERUSERAGENT\" ,  )",
            seen[0].text);
}

}  // namespace
}  // namespace corvale
