// Module states decided from real registrations in the Wine prefix: COM
// classes, browser plug-ins, bridge registrations, a Windows service built
// from the fixtures, and program lookups.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/module_info.h"
#include "core/text_util.h"
#include "core/win/module_locator.h"
#include "core/win/module_status.h"
#include "core/win/registry.h"
#include "core/win/scoped_handles.h"
#include "core/win/service_control.h"
#include "core/win/version_resource.h"
#include "core/win/wide_text.h"
#include "tests/win/support/fixture_files.h"

namespace corvale {
namespace {

using testing_support::FixturePath;

// Fixed class id that each test registers; Clean deletes every key built from it, so each test
// starts without it.
const char kClassId[] = "{0C0A1E55-7E57-4C0A-9D1E-00C0FFEE0001}";
// Per-user extension keys; a class id is appended, which is why the string ends in a backslash.
const char kStatsKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Ext\\Stats\\";
const char kSettingsKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Ext\\Settings\\";
// Machine key holding the bridge registrations; tests write SiteMod and the corvale list beneath
// it.
const char kPontaraKey[] = "Software\\Tovarel\\Pontara";
// Service created by ServiceModuleTest and evaluated as "application:" followed by this name.
const char kServiceName[] = "CorvaleTestService";

// Pairs the status with what the locator found, so one module description is checked both ways.
struct Verdict {
  int status;
  LocatedFile located;
};

// Builds one module that declares both bitnesses and runs the status check and the locator on the
// same input.
Verdict Evaluate(const std::string& clsid, const std::string& version, bool file_version = false) {
  ModuleInfo module;
  module.clsid = clsid;
  module.version = version;
  module.forced = file_version;
  module.osBit = "32;64";
  Verdict verdict;
  verdict.status = EvaluateModuleStatus(module);
  verdict.located = LocateInstalledModule(module, "ProductVersion");
  return verdict;
}

// Creates the key when missing; a failed ASSERT inside this void helper only returns from the
// helper, so the caller's test carries on.
void WriteDwordHkcu(const std::string& key, const char* name, DWORD value) {
  ScopedRegKey handle;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, ToWide(key).c_str(), 0, NULL, 0, KEY_WRITE, NULL,
                                           handle.Receive(), NULL));
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(handle.Get(), ToWide(name).c_str(), 0, REG_DWORD,
                                          reinterpret_cast<const BYTE*>(&value), sizeof(value)));
}

// Clean runs before and after each test, so registrations left by a crashed run cannot change a
// status.
class ModuleStatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Clean();
    // The cases read this fixture's product version as 1.2.3.4.
    dll_ = FixturePath("version_single.dll");
  }
  void TearDown() override { Clean(); }
  void Clean() {
    // Return values are ignored: most of these keys are absent on a clean start.
    RegDeleteTree(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kClassId, 0);
    RegDeleteTree(HKEY_CURRENT_USER, kStatsKey + std::string(kClassId), 0);
    RegDeleteTree(HKEY_CURRENT_USER, kSettingsKey + std::string(kClassId), 0);
    RegDeleteTree(HKEY_CURRENT_USER, "Software\\MozillaPlugins\\@corvale.test/single", 0);
    RegDeleteTree(HKEY_LOCAL_MACHINE, "Software\\MozillaPlugins\\@corvale.test/single", 0);
    RegDeleteTree(HKEY_CURRENT_USER, "Software\\MozillaPlugins\\@corvale.test/newer", 0);
    RegDeleteTree(HKEY_LOCAL_MACHINE, "Software\\MozillaPlugins\\@corvale.test/newer", 0);
    RegDeleteTree(HKEY_LOCAL_MACHINE, std::string(kPontaraKey) + "\\SiteMod", 0);
    RegDeleteTree(HKEY_CURRENT_USER, "Software\\CorvaleTest", 0);
  }
  // The bridge's list of the library belongs to the prefix; it is put back.
  void SaveBridgeList() { saved_list_ = RegReadString(HKEY_LOCAL_MACHINE, CorvaleKey(), "", 0); }
  // Removes the two values the bridge test adds, then restores the default value, or deletes it
  // when the saved one was empty; an empty saved string and a missing one both end deleted.
  void RestoreBridgeList() {
    RegDeleteValue(CorvaleKey(), "signer", 0);
    RegDeleteValue(CorvaleKey(), "Other", 0);
    if (saved_list_.empty()) {
      RegDeleteValue(CorvaleKey(), "", 0);
    } else {
      RegWriteString(HKEY_LOCAL_MACHINE, CorvaleKey(), "", saved_list_, 0);
    }
  }
  static std::string CorvaleKey() { return std::string(kPontaraKey) + "\\corvale"; }
  // Points the class's InprocServer32 default value at path; rewriting it switches the file that
  // later checks read.
  void RegisterControl(const std::string& path) {
    ASSERT_EQ(0, RegWriteString(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kClassId + "\\InprocServer32", "",
                                path, 0));
  }

  std::string dll_;
  std::string saved_list_;
};

// In these cases 0 is a usable match, 1 not found, 2 installed older than required, 3 installed
// newer, 4 disabled by Flags, 5 no allow-all entry, 6 both and 10 a found Self_Check.
TEST_F(ModuleStatusTest, ActiveXVersionsAndInternetExplorerSettings) {
  const std::string id = kClassId;
  // Before RegisterControl the class has no key at all.
  EXPECT_EQ(1, Evaluate(id, "1.2.3.4").status);  // not registered
  RegisterControl(dll_);
  // The "*" subkey counts as allowed on every site; an otherwise matching control without it gives
  // 5.
  const std::string allowed = kStatsKey + id + "\\iexplore\\AllowedDomains\\*";
  const std::string settings = kSettingsKey + id;
  struct Case {
    std::string clsid;
    std::string required;
    bool file_version;
    bool allowed;
    int flags;  // -2: no settings key
    int status;
  } cases[] = {
      {id, "1.2.3.4", false, true, -2, 0},
      {id, "1.2.3.4", false, false, -2, 5},
      {id, "1.2.3.4", false, true, 1, 4},
      {id, "1.2.3.4", false, false, 1, 6},  // disabled and not allowed
      {id, "1.2.3.4", false, true, 2, 0},   // only bit 0 disables
      {id, "1.2.3.4", false, true, -1, 0},  // the unset marker
      {id, "1.2.3.5", false, false, 1, 2},  // older: no add-on check
      {id, "1.2", false, true, -2, 3},
      {id, "1.2.0.0", true, true, -2, 0},   // the file version is compared
      {id, "Self_Check", false, true, -2, 10},
      {"activex:" + id, "1.2.3.4", false, true, -2, 0},
      {"ACTIVEX:" + id.substr(0, 37), "1.2.3.4", false, true, -2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clsid + " " + c.required + " flags " + std::to_string(c.flags));
    // Both per-user keys are wiped for each case, so one case's Flags or allow key cannot leak
    // into the next.
    RegDeleteTree(HKEY_CURRENT_USER, kStatsKey + id, 0);
    RegDeleteTree(HKEY_CURRENT_USER, settings, 0);
    if (c.allowed) {
      // The tree was just deleted, so this check can only pass because the call creates the key.
      ASSERT_TRUE(RegKeyExists(HKEY_CURRENT_USER, allowed, 0, true));
    }
    // -1 becomes 0xFFFFFFFF with every bit set, yet its case expects 0, so that value is read as
    // unset; 2 leaves bit 0 clear and does not disable.
    if (c.flags != -2) WriteDwordHkcu(settings, "Flags", static_cast<DWORD>(c.flags));
    EXPECT_EQ(c.status, Evaluate(c.clsid, c.required, c.file_version).status);
  }
  // Required 1.0 is below the installed version; only the locator's answer is checked here.
  Verdict verdict = Evaluate(id, "1.0");
  EXPECT_TRUE(verdict.located.found);
  EXPECT_EQ(dll_, verdict.located.path);
  EXPECT_EQ("1.2.3.4", verdict.located.version);

  // Presence alone is not enough for a control: its version must be readable.
  RegisterControl(testing_support::TestBinDir() + "\\corvale_win_tests.exe");
  EXPECT_EQ(1, Evaluate(id, "Self_Check").status);
  // gone.dll is never created, so the class points at a missing file.
  RegisterControl(FixturePath("gone.dll"));
  EXPECT_EQ(1, Evaluate(id, "Self_Check").status);
}

TEST_F(ModuleStatusTest, PluginsByMimeType) {
  const std::string plugin = "Software\\MozillaPlugins\\@corvale.test/single";
  // No plug-in key exists yet, so the MIME type is not found.
  EXPECT_EQ(1, Evaluate("application/x-corvale-single", "1.2.3.4").status);
  // Registered for all users only.
  ASSERT_EQ(0, RegWriteString(HKEY_LOCAL_MACHINE, plugin, "Path", dll_, 0));
  // The other MIME type matches through the key named single, so the match does not rest on the
  // key's name.
  EXPECT_EQ(0, Evaluate("application/x-corvale-other", "1.2.3.4").status);
  ASSERT_EQ(0, RegWriteString(HKEY_CURRENT_USER, plugin, "Path", dll_, 0));
  struct Case {
    std::string clsid, required;
    int status;
  } cases[] = {
      {"application/x-corvale-single", "1.2.3.4", 0},
      {"npapi:application/x-corvale-single", "1.3", 2},
      {"application/x-corvale-single", "Self_Check", 10},
      {"application/x-corvale", "1.2.3.4", 1},          // pieces match whole
      {"application/X-corvale-single", "1.2.3.4", 1},   // and letter case counts
      {"{0C0A1E55-7E57}", "1.2.3.4", 1},                // too short for a class id: a MIME type
      {"other:application/x-corvale-single", "1.2.3.4", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clsid + " " + c.required);
    // npapi: is accepted as a prefix here while other: gives 1.
    EXPECT_EQ(c.status, Evaluate(c.clsid, c.required).status);
  }
}

// Two copies registered for one MIME type, one per user and one for all
// users: the current user's is the one found; the machine's only when the
// user's registration names no file of that type.
TEST_F(ModuleStatusTest, PluginOfTheCurrentUserBeforeTheMachines) {
  const std::string single = "Software\\MozillaPlugins\\@corvale.test/single";
  const std::string newer = "Software\\MozillaPlugins\\@corvale.test/newer";
  const std::string newer_dll = FixturePath("version_newer.dll");
  const struct {
    const char* user_path;
    const char* machine_path;
    const char* found_version;
    int status;  // against the required 1.2.3.4
  } cases[] = {
      {"newer", "single", "1.5.0.0", 3},
      {"single", "newer", "1.2.3.4", 0},
      {"gone", "newer", "1.5.0.0", 3},  // the user's registration names no file
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.user_path) + " / " + c.machine_path);
    // Each case writes both hives, so the previous case's paths are removed first.
    Clean();
    // Maps a case word to a file: the two fixtures, or the never-created gone.dll for anything
    // else.
    auto file = [&](const std::string& which) {
      return which == "newer" ? newer_dll : which == "single" ? dll_ : FixturePath("gone.dll");
    };
    // The key names differ between the hives, so which copy wins cannot come from a shared key
    // name.
    ASSERT_EQ(0, RegWriteString(HKEY_CURRENT_USER, newer, "Path", file(c.user_path), 0));
    ASSERT_EQ(0, RegWriteString(HKEY_LOCAL_MACHINE, single, "Path", file(c.machine_path), 0));
    Verdict verdict = Evaluate("application/x-corvale-single", "1.2.3.4");
    EXPECT_EQ(c.found_version, verdict.located.version);
    EXPECT_EQ(file(c.found_version == std::string("1.5.0.0") ? "newer" : "single"), verdict.located.path);
    EXPECT_EQ(c.status, verdict.status);
  }
}

TEST_F(ModuleStatusTest, BridgeModulesAndTheirRegistration) {
  const std::string corvale_key = CorvaleKey();
  // RestoreBridgeList at the end of the test puts the saved default value back.
  SaveBridgeList();
  // SiteMod's default is a path and a version joined by a pipe; Split has three pipe pieces, which
  // the case table expects to yield no file.
  ASSERT_EQ(0, RegWriteString(HKEY_LOCAL_MACHINE, std::string(kPontaraKey) + "\\SiteMod", "", dll_ + "|1.0", 0));
  ASSERT_EQ(0, RegWriteString(HKEY_LOCAL_MACHINE, std::string(kPontaraKey) + "\\SiteMod", "Signer", dll_, 0));
  ASSERT_EQ(0, RegWriteString(HKEY_LOCAL_MACHINE, std::string(kPontaraKey) + "\\SiteMod", "Split",
                              dll_ + "|a|b", 0));
  // The list names SIGNER while the value below is named signer and the case asks for Signer, so
  // names match in any letter case.
  ASSERT_EQ(0, RegWriteString(HKEY_LOCAL_MACHINE, corvale_key, "", "list:Other,SIGNER", 0));
  // The bridge's own entry for the module, in another letter case.
  ASSERT_EQ(0, RegWriteString(HKEY_LOCAL_MACHINE, corvale_key, "signer", ToUpperText(dll_) + "|x", 0));
  // Other is listed but points at a different file, which gives 7 below.
  ASSERT_EQ(0, RegWriteString(HKEY_LOCAL_MACHINE, corvale_key, "Other", FixturePath("elsewhere.dll"), 0));

  struct Case {
    std::string key, required;
    int status;
  } cases[] = {
      {"SiteMod;Signer", "1.2.3.4", 0},       // listed, same file
      {"x;SiteMod;Signer", "1.2", 3},
      {"SiteMod;Signer", "2.0", 2},           // older: not checked further
      {"corvale;SiteMod", "1.2.3.4", 0},      // the library's own entry needs no listing
      {"SiteMod", "1.2.3.4", 7},              // no module name to look for
      {"SiteMod;Split", "1.2.3.4", 1},        // more than two pieces: no file
      {"SiteMod;Missing", "1.2.3.4", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " " + c.required);
    EXPECT_EQ(c.status, Evaluate("pontara:" + c.key, c.required).status);
  }
  // Listed but registered with another file, or not listed at all.
  EXPECT_EQ(7, PontaraRegistrationStatus("x;y;Other", dll_, 0));
  EXPECT_EQ(7, PontaraRegistrationStatus("x;y;Absent", dll_, 0));
  ASSERT_EQ(0, RegWriteString(HKEY_LOCAL_MACHINE, corvale_key, "", "Signer", 0));  // no "list:"
  // Without the prefix the value is not read as a list, so even the listed Signer now gives 7.
  EXPECT_EQ(7, Evaluate("pontara:SiteMod;Signer", "1.2.3.4").status);
  RestoreBridgeList();
}

// A real service made from the fixture program, created and removed here.
class ServiceModuleTest : public ::testing::Test {
 protected:
  // Remove first clears a service left behind by a crashed run, since CreateServiceW fails when
  // the name already exists.
  void SetUp() override {
    Remove();
    program_ = FixturePath("fixture_service.exe");
    manager_.Reset(OpenSCManagerW(NULL, NULL, SC_MANAGER_ALL_ACCESS));
    ASSERT_TRUE(manager_.Valid());
    // The quoted path and the -service argument are what ServiceProgramPath must strip again.
    std::wstring command = L"\"" + ToWide(program_) + L"\" -service";
    service_.Reset(CreateServiceW(manager_.Get(), ToWide(kServiceName).c_str(), L"Corvale test service",
                                  SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                                  SERVICE_ERROR_IGNORE, command.c_str(), NULL, NULL, NULL, NULL, NULL));
    ASSERT_TRUE(service_.Valid()) << GetLastError();
  }
  void TearDown() override { Remove(); }
  // Opens its own handles instead of the members, so it also works before SetUp has set them.
  void Remove() {
    ScopedServiceHandle manager(OpenSCManagerW(NULL, NULL, SC_MANAGER_ALL_ACCESS));
    ScopedServiceHandle service(OpenServiceW(manager.Get(), ToWide(kServiceName).c_str(), SERVICE_ALL_ACCESS));
    if (!service) return;
    SERVICE_STATUS status;
    // Waits only when the stop request was accepted, at most 50 polls of 100 ms, then deletes
    // either way.
    if (ControlService(service.Get(), SERVICE_CONTROL_STOP, &status)) {
      for (int i = 0; i < 50 && QueryServiceStatus(service.Get(), &status) &&
                      status.dwCurrentState != SERVICE_STOPPED;
           ++i) {
        Sleep(100);
      }
    }
    DeleteService(service.Get());
    // DeleteService only marks the service; closing the fixture's handle as well lets it go away.
    service_.Reset();
  }

  std::string program_;
  ScopedServiceHandle manager_;
  ScopedServiceHandle service_;
};

TEST_F(ServiceModuleTest, StoppedRunningAndStarted) {
  const std::string id = std::string("application:") + kServiceName;
  EXPECT_EQ(program_, ServiceProgramPath(kServiceName));  // quotes and arguments gone
  Verdict stopped = Evaluate(id, "2.5.0.0");
  // Stopped gives 9, yet the locator still finds the program and reads its version.
  EXPECT_EQ(9, stopped.status);
  EXPECT_TRUE(stopped.located.found);
  EXPECT_EQ("2.5.0.0", stopped.located.version);
  EXPECT_EQ(2, Evaluate(id, "2.6").status);  // older wins over not running

  // With false the call still reports kServiceStarted but leaves the service stopped, as the next
  // check shows; only true gets it running.
  EXPECT_EQ(kServiceStarted, StartServiceAndWait(kServiceName, false));
  EXPECT_FALSE(IsServiceRunning(kServiceName));
  EXPECT_EQ(kServiceStarted, StartServiceAndWait(kServiceName, true));
  EXPECT_TRUE(IsServiceRunning(kServiceName));
  // Asked again while it runs: still a success.
  EXPECT_EQ(kServiceStarted, StartServiceAndWait(kServiceName, true));

  // Once running, an equal version gives 0, a lower one 3, and Self_Check gives 10 and reports
  // Self_Check as the located version.
  EXPECT_EQ(0, Evaluate(id, "2.5.0.0").status);
  EXPECT_EQ(3, Evaluate(id, "2.4.9").status);
  EXPECT_EQ(10, Evaluate(id, "Self_Check").status);
  EXPECT_EQ("Self_Check", Evaluate(id, "Self_Check").located.version);

  EXPECT_EQ(kServiceNotOpened, StartServiceAndWait("CorvaleNoSuchService", true));
  EXPECT_EQ(1, Evaluate("application:CorvaleNoSuchService", "Self_Check").status);
  EXPECT_EQ("", ServiceProgramPath("CorvaleNoSuchService"));
}

TEST_F(ModuleStatusTest, ProgramsFoundByCondition) {
  const std::string idle = FixturePath("idle_program.exe");
  // Run holds a quoted path with an argument; Text names a plain file with no version resource.
  ASSERT_EQ(0, RegWriteString(HKEY_CURRENT_USER, "Software\\CorvaleTest\\App", "Run", "\"" + idle + "\" -x", 0));
  ASSERT_EQ(0, RegWriteString(HKEY_CURRENT_USER, "Software\\CorvaleTest\\App", "Text",
                              FixturePath("plain.txt"), 0));
  // CREATE_ALWAYS creates or empties plain.txt, and Reset closes it at once, so Text names an
  // existing file.
  ScopedFile plain(CreateFileW(ToWide(FixturePath("plain.txt")).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                               0, NULL));
  plain.Reset();
  // The same Run entry gives 9 without the ";;RCN" tail and 0 with it; a file without a version
  // passes only Self_Check, and empty or malformed ids give 1.
  struct Case {
    std::string clsid, required;
    int status;
  } cases[] = {
      {"application2:HKCU;Software\\CorvaleTest\\App;Run", "3.1", 9},  // found, not running
      {"application2:HKCU;Software\\CorvaleTest\\App;Run;;RCN", "3.1", 0},
      {"application2:HKCU;Software\\CorvaleTest\\App;Run;;RCN", "3.2", 2},
      {"application2:HKCU;Software\\CorvaleTest\\App;Text;;RCN", "Self_Check", 10},  // no version needed
      {"application2:HKCU;Software\\CorvaleTest\\App;Text;;RCN", "1.0", 1},
      {"application2:HKCU;Software\\CorvaleTest\\App;;;RCNKE", "Self_Check", 10},
      {"application2:HKCU;Software\\CorvaleTest\\None;;;RCNKE", "Self_Check", 1},
      {"unknown:whatever", "Self_Check", 1},
      {"", "1.0", 1},
      {"application2:", "Self_Check", 1},
      {"pontara:", "1.0", 1},
      {"application:", "Self_Check", 1},
      {"activex:", "1.0", 1},
      {"a:b:c", "1.0", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clsid + " " + c.required);
    EXPECT_EQ(c.status, Evaluate(c.clsid, c.required).status);
  }
}

}  // namespace
}  // namespace corvale

namespace corvale {
namespace {

// Wine serves "\\host\share\..." from dosdevices\unc below its prefix, so a
// file placed there is what a share on the network would hand out. The
// status checks must not open it by any spelling: on Windows the open alone
// starts an SMB session with the user's credentials.
class NetworkPathTest : public ModuleStatusTest {
 protected:
  void SetUp() override {
    ModuleStatusTest::SetUp();
    char prefix[MAX_PATH] = "";
    DWORD length = GetEnvironmentVariableA("WINEPREFIX", prefix, MAX_PATH);
    // A zero length means the variable is unset, a length of MAX_PATH or more that it did not fit;
    // GTEST_SKIP here skips the body, and TearDown still runs.
    if (length == 0 || length >= MAX_PATH) GTEST_SKIP() << "needs a Wine prefix";
    // Under Wine the Z: drive maps the host's root, so the prefix path becomes a Windows path once
    // its slashes are turned around.
    std::string folder = "Z:" + ReplaceAll(prefix, "/", "\\") + "\\dosdevices\\unc";
    // Creates each level in turn, ignoring failures for folders that already exist; folder_ is
    // left at the pub folder.
    for (const char* piece : {"", "\\corvale-share", "\\corvale-share\\pub"}) {
      folder_ = folder + piece;
      CreateDirectoryW(ToWide(folder_).c_str(), NULL);
    }
    // FALSE lets the copy overwrite a net.dll left by an earlier run.
    ASSERT_TRUE(CopyFileW(ToWide(dll_).c_str(), ToWide(folder_ + "\\net.dll").c_str(), FALSE));
    // The share is reachable: a lookup that ignored the rule would find it.
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(L"\\\\corvale-share\\pub\\net.dll"));
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(L"//corvale-share/pub/net.dll"));
  }
  // Only the copied file is deleted; the share folders stay in the prefix.
  void TearDown() override {
    DeleteFileW(ToWide(folder_ + "\\net.dll").c_str());
    ModuleStatusTest::TearDown();
  }
  std::string folder_;
};

TEST_F(NetworkPathTest, SharesAndDevicesAreNotFoundByAnyModuleType) {
  const std::string shares[] = {
      "//corvale-share/pub/net.dll",
      "\\\\corvale-share\\pub\\net.dll",
      "\\/corvale-share/pub/net.dll",
      "\\\\?\\UNC\\corvale-share\\pub\\net.dll",
      "\\\\.\\UNC\\corvale-share\\pub\\net.dll",
  };
  for (const std::string& share : shares) {
    SCOPED_TRACE(share);
    // Each spelling is written both as a registry value and as the control's server path, so every
    // module type below meets it.
    ASSERT_EQ(0, RegWriteString(HKEY_CURRENT_USER, "Software\\CorvaleTest\\App", "Dll", share, 0));
    RegisterControl(share);
    // LOCAL gives the path inline, HKCU reads it from the value, ACTIVEX from InprocServer32.
    const std::string modules[] = {
        "application2:LOCAL;" + share,
        "application2:HKCU;Software\\CorvaleTest\\App;Dll",
        std::string("ACTIVEX:") + kClassId,
    };
    for (const std::string& clsid : modules) {
      SCOPED_TRACE(clsid);
      Verdict verdict = Evaluate(clsid, "1.2.3.4");
      EXPECT_EQ(1, verdict.status);
      EXPECT_FALSE(verdict.located.found);
      EXPECT_EQ("", verdict.located.version);
      EXPECT_EQ(1, Evaluate(clsid, "Self_Check").status);
    }
    // The version reader refuses these paths too and returns an empty string.
    EXPECT_EQ("", ReadVersionResource(share, "ProductVersion"));
  }
  // The same file on a local disk is found as before.
  ASSERT_EQ(0, RegWriteString(HKEY_CURRENT_USER, "Software\\CorvaleTest\\App", "Dll", dll_, 0));
  // The same file at a local path gives 9 and 5 instead of 1, so the 1s above come from the path
  // form alone.
  EXPECT_EQ(9, Evaluate("application2:HKCU;Software\\CorvaleTest\\App;Dll", "1.2.3.4").status);  // found, not running
  RegisterControl(dll_);
  EXPECT_EQ(5, Evaluate(std::string("ACTIVEX:") + kClassId, "1.2.3.4").status);  // found, not allowed on every site
}

}  // namespace
}  // namespace corvale
