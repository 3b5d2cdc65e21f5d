// Package installation against real packages built by the project (a setup
// probe, a control with DllRegisterServer, cabinets made with gcab), served
// by nginx, installed into the test prefix's registry and folders.
#include "admin/win/module_installer.h"
#include "admin/win/working_folder.h"

#include <windows.h>
#include <aclapi.h>
#include <process.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "admin/parameter_map.h"
#include "admin/win/cabinet_extract.h"
#include "core/hex_digest.h"
#include "core/sha256.h"
#include "core/text_util.h"
#include "core/win/registry.h"
#include "core/win/version_resource.h"
#include "core/win/wide_text.h"
#include "tests/win/support/cabinet_writer.h"
#include "tests/win/support/message_box_watcher.h"
#include "tests/win/support/test_files.h"
#include "tests/win/support/test_paths.h"
#include "tests/win/support/test_server.h"

namespace corvale {
namespace {

using test_support::BinaryDirectory;
using test_support::MessageBoxWatcher;
using test_support::SeenBox;
using test_support::TestServer;

const char kProbeKey[] = "Software\\CorvaleTest\\SetupProbe";
const char kInfDefaultKey[] = "Software\\CorvaleTest\\InfDefault";
const char kProbeClass[] = "{5C0A1E00-0000-4C0A-8000-00000000C0DE}";
const char kCaption[] = "CorvaleAdm";
// Modules that read as installed once the setup probe, or the default
// installation of default_install.inf, has run.
const char kProbeRanModule[] = "APPLICATION2:HKCU;Software\\CorvaleTest\\SetupProbe;Program;;RCNVE";
const char kInfDefaultModule[] = "APPLICATION2:HKCU;Software\\CorvaleTest\\InfDefault;Installed;;RCNVE";
const char kCacheProbe[] = "C:\\Cache\\activex_probe.dll";
const char kUserAgent[] = "Mozilla/5.0 (Windows NT 6.1; Trident/7.0; rv:11.0) like Gecko";

class RecordingReporter : public InstallReporter {
 public:
  void SetStatusMessage(int text_id) override { statuses.push_back(text_id); }
  void SendProgress(int stage) override { stages.push_back(stage); }
  void SendSetupLog(int result_code, const std::wstring& detail) override {
    logs.push_back(std::make_pair(result_code, ToNarrow(detail)));
  }
  std::vector<int> statuses;
  std::vector<int> stages;
  std::vector<std::pair<int, std::string> > logs;
};

std::string ReadBytes(const std::string& path) {
  std::string bytes;
  HANDLE file = CreateFileW(ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  char buffer[8192];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &read, NULL) && read != 0) bytes.append(buffer, read);
  CloseHandle(file);
  return bytes;
}

std::string Sha256Hex(const std::string& bytes) {
  SecretBytes digest;
  Sha256Digest(bytes.data(), bytes.size(), &digest);
  return HexDigest(digest.data(), digest.size());
}

bool Exists(const std::string& path) { return GetFileAttributesW(ToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string WindowsFolder() {
  wchar_t path[MAX_PATH + 1];
  UINT length = GetWindowsDirectoryW(path, MAX_PATH + 1);
  return ToNarrow(std::wstring(path, length));
}

// Registers a copy of the probe control the way its own DllRegisterServer
// does it for the installer.
bool RegisterProbe(const std::string& path) {
  HMODULE library = LoadLibraryW(ToWide(path).c_str());
  if (library == NULL) return false;
  typedef HRESULT(WINAPI * Register)();
  Register entry = reinterpret_cast<Register>(GetProcAddress(library, "DllRegisterServer"));
  bool registered = entry != NULL && entry() == S_OK;
  FreeLibrary(library);
  return registered;
}

std::string RegisteredServer() {
  return RegReadString(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kProbeClass + "\\InprocServer32", "", 0);
}

class HttpPackageInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    ASSERT_TRUE(server_.Load(&reason)) << reason;
    std::string parameters = "cu=" + server_.Url("/site/") + "&bv=" + kUserAgent;
    ParseParameterString(ReplaceAll(parameters, " ", "%20"), &parameters_);
    ASSERT_EQ(server_.Url("/site/"), parameters_.Get("skellanurl"));
    ASSERT_TRUE(MakeFolders(InstallFolder()));
    work_ = CreateWorkingFolderIn(ToWide(InstallFolder()));
    ASSERT_FALSE(work_.empty());
    RegDeleteTree(HKEY_CURRENT_USER, kProbeKey, 0);
    RegDeleteTree(HKEY_CURRENT_USER, kInfDefaultKey, 0);
  }
  void TearDown() override {
    if (!work_.empty()) {
      EXPECT_EQ(0, DeleteWorkingFolder(work_));
    }
    RegDeleteTree(HKEY_CURRENT_USER, kProbeKey, 0);
    RegDeleteTree(HKEY_CURRENT_USER, kInfDefaultKey, 0);
  }

  // The product's install folder the working folder is made in.
  virtual std::string InstallFolder() const { return BinaryDirectory() + "\\package_work"; }
  static bool MakeFolders(const std::string& path) {
    for (std::string::size_type at = path.find('\\', 3); ; at = path.find('\\', at + 1)) {
      std::wstring folder = ToWide(path.substr(0, at));
      if (!CreateDirectoryW(folder.c_str(), NULL) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
      if (at == std::string::npos) return true;
    }
  }

  // Serves `bytes` below the site folder and returns a record for it.
  ModuleInfo* Serve(const std::string& name, const std::string& bytes) {
    EXPECT_TRUE(server_.WriteDocument("site/pkg/" + name, bytes));
    module_.name = "probe";
    module_.version = "Self_Check";  // present is enough
    module_.cab = "pkg/" + name;
    module_.hash = Sha256Hex(bytes);
    module_.clsid = kProbeRanModule;
    module_.status = 1;
    return &module_;
  }
  ModuleInfo* ServeFile(const std::string& name, const std::string& path) { return Serve(name, ReadBytes(path)); }
  std::string Package(const std::string& name) const { return BinaryDirectory() + "\\package\\" + name; }
  std::string Work() const { return ToNarrow(work_); }

  int Install(RecordingReporter* reporter) { return InstallModule(&module_, work_, parameters_, reporter); }

  // Successful installs show nothing; a stray box would otherwise block.
  void ExpectNoMessages() { EXPECT_TRUE(boxes_.Seen().empty()) << boxes_.Seen()[0].text; }

  MessageBoxWatcher boxes_{kCaption};
  TestServer server_;
  ParameterMap parameters_;
  std::wstring work_;
  ModuleInfo module_;
};

TEST_F(HttpPackageInstall, SetupProgramRunsWithTheRecordsParameters) {
  ServeFile("setup_probe.exe", BinaryDirectory() + "\\setup_probe.exe");
  module_.option = "/S /D=probe";
  RecordingReporter reporter;
  EXPECT_EQ(1, Install(&reporter));
  EXPECT_EQ((std::vector<int>{kTextDownloading, kTextVerifying, kTextInstalling, kTextInstallSuccess}),
            reporter.statuses);
  EXPECT_EQ((std::vector<int>{0, 1, 3, 4}), reporter.stages);
  EXPECT_TRUE(reporter.logs.empty());
  EXPECT_NE(std::string::npos, RegReadString(HKEY_CURRENT_USER, kProbeKey, "CommandLine", 0).find("/S /D=probe"));
  EXPECT_TRUE(EqualsNoCase(Work() + "setup_probe.exe", RegReadString(HKEY_CURRENT_USER, kProbeKey, "Program", 0)));
  ExpectNoMessages();
}

std::vector<LPARAM>* g_progress = nullptr;

LRESULT CALLBACK ProgressProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_USER + 100 && wparam == 7 && g_progress != nullptr) g_progress->push_back(lparam);
  return DefWindowProcW(window, message, wparam, lparam);
}

class ProgressReporter : public RecordingReporter {
 public:
  explicit ProgressReporter(HWND window) : window_(window) {}
  HWND DownloadProgressWindow(UINT* message, WPARAM* parameter) override {
    *message = WM_USER + 100;
    *parameter = 7;
    return window_;
  }

 private:
  HWND window_;
};

TEST_F(HttpPackageInstall, DownloadProgressReachesTheWorkersWindow) {
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = ProgressProc;
  window_class.hInstance = GetModuleHandleW(NULL);
  window_class.lpszClassName = L"CorvalePackageProgress";
  RegisterClassW(&window_class);
  HWND window = CreateWindowW(L"CorvalePackageProgress", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL,
                              GetModuleHandleW(NULL), NULL);
  ASSERT_NE(static_cast<HWND>(NULL), window);
  std::vector<LPARAM> progress;
  g_progress = &progress;
  Serve("notes.txt", std::string(200000, 'n'));
  ProgressReporter reporter(window);
  EXPECT_EQ(1, Install(&reporter));
  g_progress = nullptr;
  DestroyWindow(window);
  ASSERT_FALSE(progress.empty());
  for (size_t i = 0; i < progress.size(); ++i) {
    EXPECT_EQ(2, LOWORD(progress[i]));
    if (i > 0) {
      EXPECT_LE(HIWORD(progress[i - 1]), HIWORD(progress[i]));
    }
  }
}

// A working folder is required: the package is never saved elsewhere.
TEST_F(HttpPackageInstall, NoWorkingFolderNoPackage) {
  Serve("notes.txt", "x");
  RecordingReporter reporter;
  EXPECT_EQ(0, InstallModule(&module_, L"", parameters_, &reporter));
  EXPECT_EQ(kTextFailedDownload, reporter.statuses.back());
  EXPECT_FALSE(Exists("notes.txt"));
}

TEST_F(HttpPackageInstall, UnverifiedPackagesAreNeverRun) {
  const std::string probe = ReadBytes(BinaryDirectory() + "\\setup_probe.exe");
  const std::string right = Sha256Hex(probe);
  const std::string wrong_hashes[] = {
      ToUpperText(right),       // the digest is compared exactly, lower-case
      Sha256Hex(probe + "x"),   // another file's digest
      right.substr(0, 63),      // one digit short
      std::string(),            // no digest at all for a program
  };
  for (const std::string& hash : wrong_hashes) {
    Serve("setup_probe.exe", probe);
    module_.hash = hash;
    RecordingReporter reporter;
    EXPECT_EQ(0, Install(&reporter)) << hash;
    EXPECT_EQ((std::vector<int>{kTextDownloading, kTextVerifying, kTextFailedVerify}), reporter.statuses);
    EXPECT_EQ((std::vector<int>{0, 1, 3}), reporter.stages);
    ASSERT_EQ(1u, reporter.logs.size());
    EXPECT_EQ(kLogDigestMismatch, reporter.logs[0].first);
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, kProbeKey, 0, false)) << "the setup program ran";
    EXPECT_FALSE(Exists(Work() + "setup_probe.exe")) << "the unverified file was kept";
  }
}

TEST_F(HttpPackageInstall, BothDownloadsFailing) {
  Serve("unused.exe", "x");
  module_.cab = "pkg/missing-primary.exe";
  module_.cab2 = server_.Url("/site/pkg/missing-backup.exe");  // absolute: taken as it stands
  RecordingReporter reporter;
  EXPECT_EQ(0, Install(&reporter));
  EXPECT_EQ((std::vector<int>{kTextDownloading, kTextBackDownloading, kTextFailedDownload}), reporter.statuses);
  EXPECT_EQ((std::vector<int>{0, 1, 1}), reporter.stages);
  ASSERT_EQ(1u, reporter.logs.size());
  EXPECT_EQ(kLogDownloadFailed, reporter.logs[0].first);
  EXPECT_EQ("  * HTTP DownLoad Error : [" + server_.Url("/site/pkg/missing-primary.exe") +
                "]\n  * HTTP DownLoad Error : [" + server_.Url("/site/pkg/missing-backup.exe") + "]\n",
            reporter.logs[0].second);
  // A URL that names no file cannot be saved anywhere.
  module_.cab = "pkg/";
  module_.cab2.clear();
  RecordingReporter unnamed;
  EXPECT_EQ(0, Install(&unnamed));
  ASSERT_EQ(1u, unnamed.logs.size());
  EXPECT_EQ("  * Parse URL : [pkg/]\n  * Parse URL : []\n", unnamed.logs[0].second);
}

// A URL whose file name is a device ("NUL" opens the null device, whatever
// its extension) or one Windows would shorten names no file: nothing is
// fetched or saved, and the row fails its download.
TEST_F(HttpPackageInstall, DeviceAndShortenedNamesAreNoPackageNames) {
  Serve("unused.exe", "x");
  for (const char* name : {"NUL", "nul.cab", "COM1.exe", "lpt9", "CON.txt", "setup.exe."}) {
    module_.cab = std::string("pkg/") + name;
    module_.cab2.clear();
    RecordingReporter reporter;
    EXPECT_EQ(0, Install(&reporter)) << name;
    EXPECT_EQ(kTextFailedDownload, reporter.statuses.back()) << name;
    ASSERT_EQ(1u, reporter.logs.size()) << name;
    EXPECT_EQ(kLogDownloadFailed, reporter.logs[0].first);
    EXPECT_EQ("  * Parse URL : [pkg/" + std::string(name) + "]\n  * Parse URL : []\n", reporter.logs[0].second);
  }
  EXPECT_EQ(std::string::npos, server_.ReadAccessLog().find("/site/pkg/NUL")) << "nothing is fetched";
}

TEST_F(HttpPackageInstall, BackupUrlWhenThePrimaryFails) {
  ServeFile("setup_probe.exe", BinaryDirectory() + "\\setup_probe.exe");
  module_.cab2 = module_.cab;
  module_.cab = "pkg/gone.exe";
  RecordingReporter reporter;
  EXPECT_EQ(1, Install(&reporter));
  EXPECT_EQ((std::vector<int>{kTextDownloading, kTextBackDownloading, kTextVerifying, kTextInstalling,
                              kTextInstallSuccess}),
            reporter.statuses);
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, kProbeKey, 0, false));
  std::string log = server_.ReadAccessLog();
  EXPECT_NE(std::string::npos, log.find("GET /site/pkg/gone.exe 404"));
  EXPECT_NE(std::string::npos, log.find("GET /site/pkg/setup_probe.exe 200"));
}

TEST_F(HttpPackageInstall, OtherKindsAreOnlyKept) {
  Serve("notes.txt", "not a program");
  RecordingReporter reporter;
  EXPECT_EQ(1, Install(&reporter));
  EXPECT_EQ(kTextInstallSuccess, reporter.statuses.back());
  EXPECT_EQ("not a program", ReadBytes(Work() + "notes.txt"));
}

TEST_F(HttpPackageInstall, CabinetWithDefaultInstallInf) {
  ServeFile("default_install.cab", Package("default_install.cab"));
  module_.clsid = kInfDefaultModule;
  RecordingReporter reporter;
  EXPECT_EQ(1, Install(&reporter));
  EXPECT_EQ(kTextInstallSuccess, reporter.statuses.back());
  EXPECT_EQ("yes", RegReadString(HKEY_CURRENT_USER, kInfDefaultKey, "Installed", 0));
  ExpectNoMessages();
}

TEST_F(HttpPackageInstall, CabinetWithHooksAndAddCode) {
  DeleteFileW(L"C:\\Cache\\activex_probe.dll");
  RegDeleteTree(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kProbeClass, 0);
  RegDeleteTree(HKEY_CURRENT_USER, std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Ext\\Stats\\") + kProbeClass, 0);
  ServeFile("add_code.cab", Package("add_code.cab"));
  module_.clsid = std::string("ACTIVEX:") + kProbeClass;
  module_.version = "1.0.0.1";
  RecordingReporter reporter;
  EXPECT_EQ(1, Install(&reporter));
  EXPECT_EQ(kTextInstallSuccess, reporter.statuses.back());

  // The hook ran from the extraction folder with both folders expanded.
  std::string command = RegReadString(HKEY_CURRENT_USER, kProbeKey, "CommandLine", 0);
  EXPECT_NE(std::string::npos, command.find("\" /hook " + WindowsFolder() + "\\Downloaded Program Files")) << command;
  EXPECT_TRUE(EqualsNoCase(Work() + "add_code.cab_files\\setup_probe.exe",
                           RegReadString(HKEY_CURRENT_USER, kProbeKey, "Program", 0)));
  // The control went to the cache folder and registered itself there.
  EXPECT_TRUE(Exists("C:\\Cache\\activex_probe.dll"));
  EXPECT_TRUE(EqualsNoCase("C:\\Cache\\activex_probe.dll", RegisteredServer())) << RegisteredServer();
  // The ActiveX repair afterwards allows it on every site.
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER,
                           std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Ext\\Stats\\") + kProbeClass +
                               "\\iexplore\\AllowedDomains\\*",
                           0, false));
  const std::string unit = std::string("SOFTWARE\\Microsoft\\Code Store Database\\Distribution Units\\") + kProbeClass;
  EXPECT_EQ("MSICD", RegReadString(HKEY_LOCAL_MACHINE, unit, "Installer", 0));
  EXPECT_EQ("pkg/add_code.cab", RegReadString(HKEY_LOCAL_MACHINE, unit + "\\DownloadInformation", "CODEBASE", 0));
  EXPECT_EQ("1.0.0.1", RegReadString(HKEY_LOCAL_MACHINE, unit + "\\InstalledVersion", "", 0));
  ExpectNoMessages();
}

TEST_F(HttpPackageInstall, CabinetWithOneControlAndNoInf) {
  const std::string copy = WindowsFolder() + "\\Downloaded Program Files\\activex_probe.ocx";
  DeleteFileW(ToWide(copy).c_str());
  ServeFile("control_only.cab", Package("control_only.cab"));
  module_.clsid = std::string("ACTIVEX:") + kProbeClass;
  module_.version = "1.0.0.1";
  RecordingReporter reporter;
  EXPECT_EQ(1, Install(&reporter));
  EXPECT_TRUE(Exists(copy));
  EXPECT_TRUE(EqualsNoCase(copy, RegisteredServer())) << RegisteredServer();
  ExpectNoMessages();
}

// When DllRegisterServer fails, RegSvr32 gets its turn; its exit code, not
// its start, tells whether the control was registered. It is the System
// folder's: a RegSvr32.exe beside the running program or in the current
// folder (where the shell's search by name looks first) that would report
// success never runs.
TEST_F(HttpPackageInstall, ControlThatCannotBeRegisteredFailsTheInstall) {
  wchar_t current[MAX_PATH + 1];
  DWORD length = GetCurrentDirectoryW(MAX_PATH + 1, current);
  ASSERT_TRUE(length > 0 && length <= MAX_PATH);
  std::string planted_here = ToNarrow(std::wstring(current, length)) + "\\RegSvr32.exe";
  ASSERT_TRUE(CopyFileW(ToWide(BinaryDirectory() + "\\planted_program.exe").c_str(), ToWide(planted_here).c_str(), FALSE));
  DeleteFileW(ToWide(planted_here + ".ran").c_str());
  const std::string planted = BinaryDirectory() + "\\RegSvr32.exe";
  ASSERT_TRUE(CopyFileW(ToWide(BinaryDirectory() + "\\planted_program.exe").c_str(), ToWide(planted).c_str(), FALSE));
  DeleteFileW(ToWide(planted + ".ran").c_str());
  ServeFile("refusing_control.cab", Package("refusing_control.cab"));
  RecordingReporter reporter;
  EXPECT_EQ(0, Install(&reporter));
  EXPECT_EQ(kTextFailedInstall, reporter.statuses.back());
  ASSERT_EQ(1u, reporter.logs.size());
  EXPECT_EQ(kLogExtractFailed, reporter.logs[0].first);
  ExpectNoMessages();
  EXPECT_FALSE(Exists(planted + ".ran")) << "the planted RegSvr32.exe ran";
  EXPECT_FALSE(Exists(planted_here + ".ran")) << "the RegSvr32.exe planted in the current folder ran";
  for (const std::string& path : {planted, planted_here}) {
    DeleteFileW(ToWide(path).c_str());
    DeleteFileW(ToWide(path + ".ran").c_str());
  }
}

TEST_F(HttpPackageInstall, CabinetFailuresShowTheirMessage) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;  // with {W} for the working folder
    int log_code;
  };
  const Case cases[] = {
      {"two_infs.cab", ReadBytes(Package("two_infs.cab")),
       "Inf File ERROR: \n Too many inf files in [{W}two_infs.cab_files]", kLogExtractFailed},
      {"no_control.cab", ReadBytes(Package("no_control.cab")),
       "File ERROR: \n Can not find inf and activex(ocx) file in [{W}no_control.cab_files]", kLogExtractFailed},
      {"plain.cab", "MSCZ this is no cabinet", "Extract ERROR: The file is not a valid Cabinet: {W}plain.cab",
       kLogExtractFailed},
      {"sealed.cab", std::string("CRYP") + std::string(60, '\x01'),
       "Extract ERROR: Not all files could be extracted:\n The CAB archive is encrypted but no decryption key was "
       "set.",
       kLogExtractFailed},
      {"cut.cab", ReadBytes(Package("add_code.cab")).substr(0, 200),
       "Extract ERROR: Not all files could be extracted:\n Corrupt cabinet", kLogExtractFailed},
      {"bad_hook.cab", ReadBytes(Package("bad_hook.cab")),
       "{W}bad_hook.cab_files\\not_in_package.exe /q Launch Fail!", kLogHookFailed},
      {"bad_add_code.cab", ReadBytes(Package("bad_add_code.cab")),
       "Installation files download error. [ftp://127.0.0.1/remote.dll]", kLogAddCodeFailed},
  };
  for (const Case& c : cases) {
    boxes_.Clear();
    Serve(c.name, c.bytes);
    RecordingReporter reporter;
    EXPECT_EQ(0, Install(&reporter)) << c.name;
    EXPECT_EQ(kTextFailedInstall, reporter.statuses.back()) << c.name;
    const std::string expected = ReplaceAll(c.message, "{W}", Work());
    ASSERT_EQ(1u, reporter.logs.size()) << c.name;
    EXPECT_EQ(c.log_code, reporter.logs[0].first) << c.name;
    // The user has just closed the box: the setup log's notice gives its
    // result text alone.
    EXPECT_EQ("", reporter.logs[0].second) << c.name;
    std::vector<SeenBox> seen = boxes_.Seen();
    ASSERT_EQ(1u, seen.size()) << c.name;
    EXPECT_EQ(expected, seen[0].text);
  }
}

// An "Add.Code" file fetched by URL is outside the package's digest, yet is
// copied to a machine-wide folder: it is taken only from the module server,
// and only with its SHA-256 in the INF ("Hash") or over HTTPS whose
// certificate passes validation (the test server's is self-signed, so it
// does not). Every refusal is told and logged as an "Add.Code" failure.
TEST_F(HttpPackageInstall, AddCodeFilesByUrlNeedTheirHashOrAValidatedServer) {
  const std::string kTarget = "C:\\Cache\\remote_probe.dat";
  const std::string content = "remote file of the package";
  ASSERT_TRUE(server_.WriteDocument("site/pkg/remote_probe.dat", content));
  const std::string digest = Sha256Hex(content);
  const std::string here = server_.Url("/site/pkg/remote_probe.dat");
  const std::string secure_server = server_.SecureUrl("/site/");
  struct Case {
    const char* what;
    std::string module_server;  // empty: the fixture's http one
    std::string source;
    std::string hash_line;
    std::string refusal;  // empty: installed
  } cases[] = {
      {"hash given and matching", "", here, "Hash=" + digest, ""},
      {"upper-case hash", "", here, "Hash=" + ToUpperText(digest), ""},
      {"no hash over http", "", here, "",
       "Installation file refused: the INF gives no Hash (SHA-256) for a file fetched over http. [" + here + "]"},
      {"hash of another file", "", here, "Hash=" + Sha256Hex("something else"),
       "Installation file refused: it does not match its Hash. [" + here + "]"},
      {"hash cut short", "", here, "Hash=" + digest.substr(0, 40),
       "Installation file refused: its Hash is not 64 hexadecimal digits. [" + here + "]"},
      {"another host, even with its hash", "", server_.Url("/site/pkg/remote_probe.dat").replace(7, 9, "localhost"),
       "Hash=" + digest, "Installation file refused: it is not on the module server. ["},
      {"https module server, certificate not valid, no hash", secure_server,
       server_.SecureUrl("/site/pkg/remote_probe.dat"), "",
       "Installation file refused: the server's certificate does not pass validation and the INF gives no Hash. [" +
           server_.SecureUrl("/site/pkg/remote_probe.dat") + "]"},
      {"https module server with the hash", secure_server, server_.SecureUrl("/site/pkg/remote_probe.dat"),
       "Hash=" + digest, ""},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFileA(kTarget.c_str());
    boxes_.Clear();
    std::string parameters = "cu=" + (c.module_server.empty() ? server_.Url("/site/") : c.module_server) + "&bv=" + kUserAgent;
    parameters_ = ParameterMap();
    ParseParameterString(ReplaceAll(parameters, " ", "%20"), &parameters_);
    std::string inf = "[Version]\r\nSignature=\"$CHICAGO$\"\r\nAdvancedINF=2.0\r\n\r\n[Add.Code]\r\n"
                      "remote_probe.dat=remote_probe.dat\r\n\r\n[remote_probe.dat]\r\nfile-win32-x86=" +
                      c.source + "\r\n" + c.hash_line + "\r\n";
    std::string cab_name = "remote_add_code_" + std::to_string(++number) + ".cab";
    Serve(cab_name, test_support::StoredCabinet({{"remote.inf", inf}}));
    module_.clsid = "APPLICATION2:LOCAL;{sysDrive}\\Cache\\remote_probe.dat;;;FCN";  // present once copied
    RecordingReporter reporter;
    if (c.refusal.empty()) {
      EXPECT_EQ(1, Install(&reporter));
      EXPECT_EQ(content, ReadBytes(kTarget));
      EXPECT_TRUE(reporter.logs.empty()) << (reporter.logs.empty() ? "" : reporter.logs[0].second);
      ExpectNoMessages();
      continue;
    }
    EXPECT_EQ(0, Install(&reporter));
    EXPECT_FALSE(Exists(kTarget));
    EXPECT_EQ(kTextFailedInstall, reporter.statuses.back());
    ASSERT_EQ(1u, reporter.logs.size());
    EXPECT_EQ(kLogAddCodeFailed, reporter.logs[0].first);
    EXPECT_EQ("", reporter.logs[0].second) << "the setup log's notice repeats the box";
    std::vector<SeenBox> seen = boxes_.Seen();
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(0u, seen[0].text.find(c.refusal)) << seen[0].text;
  }
  DeleteFileA(kTarget.c_str());
}

// Names in a package that try to leave their folder, name a device or
// would be shortened by Windows are refused: a cabinet member fails the
// extraction (setup-log code 5), an "Add.Code" name its entry (code 10).
// The box names the refused entry and why, the setup log names it too, and
// nothing is written outside the extraction or cache folder.
TEST_F(HttpPackageInstall, NamesThatLeaveTheirFolderAreRefusedAndNamed) {
  const std::string inf_head = "[Version]\r\nSignature=\"$CHICAGO$\"\r\nAdvancedINF=2.0\r\n\r\n";
  const std::string leave = "it would leave its folder";
  struct Case {
    std::string member;    // a cabinet member's name beside a sound INF; empty: none
    std::string add_code;  // an Add.Code name of the INF; empty: none
    std::string reason;
  };
  const Case cases[] = {
      {"..\\escaped.dll", "", leave},
      {"sub\\..\\..\\escaped.dll", "", leave},
      {"sub/../../escaped.dll", "", leave},
      {"\\escaped.dll", "", leave},
      {"C:\\escaped.dll", "", leave},
      {"NUL", "", "it names a Windows device"},
      {"com1.inf", "", "it names a Windows device"},
      {"setup.inf.", "", "it ends in a dot or blank, which Windows drops"},
      {"", "..\\escaped.dll", leave},
      {"", "C:\\escaped.dll", leave},
      {"", "sub/escaped.dll", leave},
      {"", "NUL.dll", "it names a Windows device"},
      {"", "escaped.dll.", "it ends in a dot or blank, which Windows drops"},
  };
  int number = 0;
  for (const Case& c : cases) {
    const std::string name = c.member.empty() ? c.add_code : c.member;
    SCOPED_TRACE(name);
    boxes_.Clear();
    std::string inf = inf_head;
    if (!c.add_code.empty()) {
      inf += "[Add.Code]\r\n" + c.add_code + "=entry\r\n\r\n[entry]\r\nfile-win32-x86=thiscab\r\nFileVersion=1,0,0,1\r\n";
    }
    std::vector<std::pair<std::string, std::string> > files = {{"names.inf", inf}};
    if (!c.member.empty()) files.push_back(std::make_pair(c.member, std::string("escaped")));
    if (!c.add_code.empty()) files.push_back(std::make_pair(std::string("escaped.dll"), std::string("escaped")));
    const std::string cab_name = "names_" + std::to_string(++number) + ".cab";
    Serve(cab_name, test_support::StoredCabinet(files));
    RecordingReporter reporter;
    EXPECT_EQ(0, Install(&reporter));
    EXPECT_EQ(kTextFailedInstall, reporter.statuses.back());
    ASSERT_EQ(1u, reporter.logs.size());
    EXPECT_EQ(c.member.empty() ? kLogAddCodeFailed : kLogExtractFailed, reporter.logs[0].first);
    EXPECT_EQ("  * Refused Name : [" + name + "] " + c.reason + "\n", reporter.logs[0].second);
    std::vector<SeenBox> seen = boxes_.Seen();
    ASSERT_EQ(1u, seen.size());
    const std::string expected =
        c.member.empty()
            ? "Installation files write error. [" + name + "] Refused file name: " + c.reason
            : "Extract ERROR: Not all files could be extracted:\n Refused file name [" + name + "]: " + c.reason;
    EXPECT_EQ(expected, seen[0].text);
    EXPECT_FALSE(Exists(Work() + "escaped.dll"));
    EXPECT_FALSE(Exists(Work().substr(0, 3) + "escaped.dll"));
    EXPECT_FALSE(Exists("C:\\escaped.dll"));
    EXPECT_FALSE(Exists("C:\\Cache\\escaped.dll"));
  }
}

// The Add.Code cache folder, made by the manager at the drive's root, gets
// a descriptor of its own, read back here: Administrators and SYSTEM full
// control, Users read and execute, nothing inherited from the root. A link
// in its place is never written through.
TEST_F(HttpPackageInstall, CacheFolderIsMadeForAdministratorsOnly) {
  const std::wstring cache = L"C:\\Cache";
  EXPECT_EQ(0, DeleteWorkingFolder(cache + L"\\"));
  ASSERT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(cache.c_str()));
  ServeFile("add_code.cab", Package("add_code.cab"));
  module_.clsid = std::string("ACTIVEX:") + kProbeClass;
  module_.version = "1.0.0.1";
  RecordingReporter reporter;
  EXPECT_EQ(1, Install(&reporter));
  ASSERT_TRUE(Exists(kCacheProbe));

  PACL dacl = NULL;
  PSECURITY_DESCRIPTOR descriptor = NULL;
  ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS),
            GetNamedSecurityInfoW(cache.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, NULL, NULL, &dacl, NULL,
                                  &descriptor));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
  ASSERT_NE(static_cast<PACL>(NULL), dacl) << "no DACL: everyone has full control";
  BYTE administrators[SECURITY_MAX_SID_SIZE];
  BYTE system[SECURITY_MAX_SID_SIZE];
  BYTE users[SECURITY_MAX_SID_SIZE];
  BYTE everyone[SECURITY_MAX_SID_SIZE];
  const std::pair<WELL_KNOWN_SID_TYPE, BYTE*> sids[] = {{WinBuiltinAdministratorsSid, administrators},
                                                         {WinLocalSystemSid, system},
                                                         {WinBuiltinUsersSid, users},
                                                         {WinWorldSid, everyone}};
  for (const auto& sid : sids) {
    DWORD size = SECURITY_MAX_SID_SIZE;
    ASSERT_TRUE(CreateWellKnownSid(sid.first, NULL, sid.second, &size));
  }
  if (control & SE_DACL_PROTECTED) {
    // The system keeps the descriptor it was given (Windows): exactly ours.
    struct Expected {
      BYTE* who;
      DWORD access;
    };
    const Expected expected[] = {
        {administrators, FILE_ALL_ACCESS},
        {system, FILE_ALL_ACCESS},
        {users, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE},
    };
    ASSERT_EQ(3u, static_cast<unsigned>(dacl->AceCount));
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
      ACCESS_ALLOWED_ACE* ace = NULL;
      ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
      ASSERT_EQ(ACCESS_ALLOWED_ACE_TYPE, ace->Header.AceType);
      EXPECT_EQ(OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, ace->Header.AceFlags);
      EXPECT_TRUE(EqualSid(expected[i].who, &ace->SidStart)) << "entry " << i;
      EXPECT_EQ(expected[i].access, ace->Mask) << "entry " << i;
    }
  } else {
    // Wine keeps no descriptor on files, only the mode bits it maps ours
    // to, and reads a DACL back from them: SYSTEM and the owner (the
    // administrator who ran the manager) only; nothing for everyone else,
    // who would get read and execute from a folder made without ours.
    PSID owner = NULL;
    PSECURITY_DESCRIPTOR owned = NULL;
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetNamedSecurityInfoW(cache.c_str(), SE_FILE_OBJECT,
                                                                      OWNER_SECURITY_INFORMATION, &owner, NULL, NULL,
                                                                      NULL, &owned));
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
      ACCESS_ALLOWED_ACE* ace = NULL;
      ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
      if (ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
      PSID who = &ace->SidStart;
      EXPECT_TRUE(EqualSid(who, system) || EqualSid(who, administrators) || EqualSid(who, owner))
          << "entry " << i << " allows " << std::hex << ace->Mask << " to someone else";
    }
    LocalFree(owned);
  }
  LocalFree(descriptor);
}

// A link (symbolic link or junction) to a folder at `link`. Wine 8 makes
// neither through the Windows calls, but shows a Unix symbolic link as one,
// so there the Unix "ln" makes it.
// Runs a Unix program of Wine's host ("Z:\\bin\\ln") on the Unix names of
// Windows paths; false outside Wine.
bool RunOnUnixNames(const wchar_t* program, const std::wstring& options, const std::vector<std::wstring>& paths) {
  typedef char*(CDECL * UnixName)(LPCWSTR);
  UnixName unix_name =
      reinterpret_cast<UnixName>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
  if (unix_name == NULL) return false;
  std::wstring command = std::wstring(program) + L" " + options;
  for (const std::wstring& path : paths) {
    char* name = unix_name(path.c_str());
    if (name == NULL) return false;
    // Wine gives the Unix name in the Unix locale's character set (UTF-8
    // here), not in the ANSI code page.
    wchar_t wide[MAX_PATH * 4] = {0};
    int length = MultiByteToWideChar(CP_UTF8, 0, name, -1, wide, MAX_PATH * 4);
    HeapFree(GetProcessHeap(), 0, name);
    if (length <= 0) return false;
    command += L" \"" + std::wstring(wide) + L"\"";
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(program, &command[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) return false;
  if (process.hProcess != NULL) {
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hProcess);
  }
  if (process.hThread != NULL) CloseHandle(process.hThread);
  return true;
}

bool MakeFolderLink(const std::wstring& link, const std::wstring& target) {
  typedef BOOLEAN(WINAPI * CreateLink)(LPCWSTR, LPCWSTR, DWORD);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  CreateLink create_link = reinterpret_cast<CreateLink>(GetProcAddress(kernel, "CreateSymbolicLinkW"));
  if (create_link != NULL) create_link(link.c_str(), target.c_str(), 1);
  DWORD attributes = GetFileAttributesW(link.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (!RunOnUnixNames(L"Z:\\bin\\ln", L"-s", {target, link})) return false;
  for (int i = 0; i < 50 && GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(100);
  attributes = GetFileAttributesW(link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A link in the cache folder's place is never written through: the entry
// fails and nothing lands where the link points.
TEST_F(HttpPackageInstall, CacheFolderThatIsALinkIsNotUsed) {
  const std::wstring cache = L"C:\\Cache";
  const std::wstring pointed = ToWide(BinaryDirectory() + "\\cache_link_target");
  EXPECT_EQ(0, DeleteWorkingFolder(cache + L"\\"));
  CreateDirectoryW(pointed.c_str(), NULL);
  ASSERT_TRUE(MakeFolderLink(cache, pointed));
  ServeFile("add_code.cab", Package("add_code.cab"));
  module_.clsid = std::string("ACTIVEX:") + kProbeClass;
  module_.version = "1.0.0.1";
  RecordingReporter reporter;
  EXPECT_EQ(0, Install(&reporter));
  EXPECT_EQ(1u, reporter.logs.size());
  EXPECT_EQ(kLogAddCodeFailed, reporter.logs.empty() ? 0 : reporter.logs[0].first);
  EXPECT_FALSE(Exists(ToNarrow(pointed) + "\\activex_probe.dll"));
  // The link goes, not what it points to (Wine's RemoveDirectoryW would
  // remove the folder the link points to, and leave the link).
  if (RunOnUnixNames(L"Z:\\bin\\rm", L"-f", {cache})) {
    // Wine cannot wait for a Unix program: its handle is signalled at once.
    for (int i = 0; i < 50 && GetFileAttributesW(cache.c_str()) != INVALID_FILE_ATTRIBUTES; ++i) Sleep(100);
  } else {
    RemoveDirectoryW(cache.c_str());
  }
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(cache.c_str()));
  EXPECT_EQ(0, DeleteWorkingFolder(pointed + L"\\"));
}

TEST_F(HttpPackageInstall, RepairOnlyStatusNeedsNoDownload) {
  const std::string stats = std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Ext\\Stats\\") + kProbeClass;
  const std::string settings = std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Ext\\Settings\\") + kProbeClass;
  RegDeleteTree(HKEY_CURRENT_USER, stats, 0);
  RegWriteString(HKEY_CURRENT_USER, settings, "Flags", "1", 0);
  ASSERT_TRUE(RegisterProbe(Package("activex_probe.dll")));
  module_.name = "probe";
  module_.clsid = std::string("ACTIVEX:") + kProbeClass;
  module_.cab = "pkg/never-fetched.cab";
  module_.status = 5;
  RecordingReporter reporter;
  EXPECT_EQ(1, Install(&reporter));
  EXPECT_EQ((std::vector<int>{kTextInstallSuccess}), reporter.statuses);
  EXPECT_EQ(std::string::npos, server_.ReadAccessLog().find("never-fetched"));
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, stats + "\\iexplore\\AllowedDomains\\*", 0, false));
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, settings, 0, false));
}

// An "Add.Code" file replaces the one in the cache folder only when its
// declared version is newer, compared as numbers: 1,0,0,10 is newer than
// 1,0,0,9 (upgraded), and 1,0,0,9 never replaces 1,0,0,10 (kept).
TEST_F(HttpPackageInstall, AddCodeFileVersionsCompareAsNumbers) {
  struct Case {
    const char* existing;  // folder below bin/package of the copy already registered
    const char* cabinet;
    const char* required;  // the module's version in the setup info
    const char* after;     // the registered file's version afterwards
  };
  const Case cases[] = {
      {"v1009", "upgrade.cab", "1.0.0.10", "1.0.0.10"},
      {"v1010", "downgrade.cab", "1.0.0.9", "1.0.0.10"},
  };
  CreateDirectoryW(L"C:\\Cache", NULL);
  for (const Case& c : cases) {
    ASSERT_TRUE(CopyFileW(ToWide(Package(std::string(c.existing) + "\\activex_probe.dll")).c_str(),
                          ToWide(kCacheProbe).c_str(), FALSE));
    ASSERT_TRUE(RegisterProbe(kCacheProbe));
    ServeFile(c.cabinet, Package(c.cabinet));
    module_.clsid = std::string("ACTIVEX:") + kProbeClass;
    module_.version = c.required;
    RecordingReporter reporter;
    EXPECT_EQ(1, Install(&reporter)) << c.cabinet;
    EXPECT_EQ(kTextInstallSuccess, reporter.statuses.back()) << c.cabinet;
    EXPECT_TRUE(reporter.logs.empty()) << c.cabinet;
    EXPECT_EQ(c.after, ReadVersionResource(kCacheProbe, kProductVersionItem)) << c.cabinet;
    EXPECT_TRUE(EqualsNoCase(kCacheProbe, RegisteredServer())) << RegisteredServer();
  }
  ExpectNoMessages();
}

// A success is reported only when it is true: a package that ran without
// error but left the module missing or older than the setup info asks
// fails its row with "failed install" and setup-log code 13.
TEST_F(HttpPackageInstall, ModuleStillMissingOrOutdatedAfterTheInstallFailsItsRow) {
  struct Case {
    const char* package;  // below bin/
    const char* clsid;
    const char* version;
    const char* detail;
  };
  const std::string control = std::string("ACTIVEX:") + kProbeClass;
  const Case cases[] = {
      // The setup program runs and exits 0, but installs nothing the module is found by.
      {"setup_probe.exe", "APPLICATION2:HKCU;Software\\CorvaleTest\\NeverWritten;Program;;RCNVE", "Self_Check",
       "  * Module Check After Setup : [not installed]\n"},
      // The cabinet installs the control at 1.0.0.10; the setup info wants 1.0.0.11.
      {"package\\upgrade.cab", control.c_str(), "1.0.0.11", "  * Module Check After Setup : [1.0.0.10 older than 1.0.0.11]\n"},
  };
  for (const Case& c : cases) {
    const std::string path = BinaryDirectory() + "\\" + c.package;
    ServeFile(path.substr(path.rfind('\\') + 1), path);
    module_.clsid = c.clsid;
    module_.version = c.version;
    RecordingReporter reporter;
    EXPECT_EQ(0, Install(&reporter)) << c.package;
    EXPECT_EQ((std::vector<int>{kTextDownloading, kTextVerifying, kTextInstalling, kTextFailedInstall}),
              reporter.statuses)
        << c.package;
    ASSERT_EQ(1u, reporter.logs.size()) << c.package;
    EXPECT_EQ(kLogInstallFailed, reporter.logs[0].first);
    EXPECT_EQ(c.detail, reporter.logs[0].second);
  }
}

// The product installed where users have it: the working folder, and so
// %EXTRACT_DIR%, lies below "Program Files (x86)" with blanks in the path.
class HttpPackageInstallWithBlanks : public HttpPackageInstall {
 protected:
  std::string InstallFolder() const override {
    return BinaryDirectory() + "\\Program Files (x86)\\Tovarel Corvale";
  }
};

std::string ReadMark(const std::string& program) { return test_support::ReadWholeFile(program + ".ran"); }

// A hook that names its program unquoted below the extraction folder runs
// that program; the planted Program.exe at the path's first blank, which
// the shell would find for the first word, never runs. A bare name is
// looked up in the System folder only, never among the package's files.
TEST_F(HttpPackageInstallWithBlanks, HookProgramsAreFoundWhereTheyMayBe) {
  wchar_t system[MAX_PATH + 1];
  UINT length = GetSystemDirectoryW(system, MAX_PATH + 1);
  ASSERT_GT(length, 0u);
  const std::string system_probe = ToNarrow(std::wstring(system, length)) + "\\corvale_hook_probe.exe";
  length = GetSystemWow64DirectoryW(system, MAX_PATH + 1);
  const std::string wow64_probe =
      length == 0 ? system_probe : ToNarrow(std::wstring(system, length)) + "\\corvale_hook_probe.exe";
  ASSERT_TRUE(CopyFileW(ToWide(BinaryDirectory() + "\\setup_probe.exe").c_str(), ToWide(system_probe).c_str(), FALSE));
  const std::string extract_base = Work() + "unquoted_hook.cab_files";
  const std::string planted = extract_base.substr(0, extract_base.find(' ')) + ".exe";
  ASSERT_NE(std::string::npos, extract_base.find(' '));
  ASSERT_TRUE(CopyFileW(ToWide(BinaryDirectory() + "\\planted_program.exe").c_str(), ToWide(planted).c_str(), FALSE));
  DeleteFileW(ToWide(planted + ".ran").c_str());

  struct Case {
    const char* cabinet;
    bool installed;
    std::string program;  // the program the probe says it was, "" when it must not have run
    const char* parameters;
  };
  const Case cases[] = {
      {"unquoted_hook.cab", true, extract_base + "\\setup_probe.exe", "/q"},
      {"bare_hook.cab", true, system_probe, "/bare"},
      {"bare_elsewhere.cab", false, "", ""},
  };
  for (const Case& c : cases) {
    boxes_.Clear();
    RegDeleteTree(HKEY_CURRENT_USER, kProbeKey, 0);
    ServeFile(c.cabinet, Package(c.cabinet));
    RecordingReporter reporter;
    EXPECT_EQ(c.installed ? 1 : 0, Install(&reporter)) << c.cabinet;
    // A 32-bit program started from the System folder under WOW64 reports
    // the folder it really lies in.
    const std::string ran = RegReadString(HKEY_CURRENT_USER, kProbeKey, "Program", 0);
    EXPECT_TRUE(EqualsNoCase(c.program, ran) || (c.program == system_probe && EqualsNoCase(wow64_probe, ran)))
        << c.cabinet << ": " << ran;
    const std::string command = RegReadString(HKEY_CURRENT_USER, kProbeKey, "CommandLine", 0);
    if (c.installed) {
      const std::string tail = std::string(" ") + c.parameters;
      EXPECT_TRUE(command.size() > tail.size() && command.compare(command.size() - tail.size(), tail.size(), tail) == 0)
          << command;
      EXPECT_EQ(kTextInstallSuccess, reporter.statuses.back()) << c.cabinet;
      EXPECT_TRUE(reporter.logs.empty()) << c.cabinet;
    } else {
      EXPECT_EQ(kTextFailedInstall, reporter.statuses.back()) << c.cabinet;
      ASSERT_EQ(1u, reporter.logs.size()) << c.cabinet;
      EXPECT_EQ(kLogHookFailed, reporter.logs[0].first);
      EXPECT_EQ("", reporter.logs[0].second);
      ASSERT_EQ(1u, boxes_.Seen().size());
      EXPECT_EQ("corvale_hook_elsewhere.exe /bare Launch Fail!", boxes_.Seen()[0].text);
      const std::string carried = Work() + c.cabinet + "_files\\corvale_hook_elsewhere.exe";
      EXPECT_TRUE(Exists(carried));
      EXPECT_EQ("", ReadMark(carried)) << "the package's own file ran";
    }
  }
  EXPECT_EQ("", ReadMark(planted)) << "the planted program ran";
  DeleteFileW(ToWide(planted).c_str());
  DeleteFileW(ToWide(planted + ".ran").c_str());
  DeleteFileW(ToWide(system_probe).c_str());
}

TEST(PackageWorkingFolder, CreatedHiddenAndEmptiedEachRun) {
  const std::wstring base = ToWide(BinaryDirectory() + "\\package_folder");
  CreateDirectoryW(base.c_str(), NULL);
  std::wstring folder = CreateWorkingFolderIn(base);
  ASSERT_EQ(base + L"\\tovarel_temp\\", folder);
  EXPECT_TRUE(GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_HIDDEN);
  CreateDirectoryW((folder + L"sub").c_str(), NULL);
  HANDLE file = CreateFileW((folder + L"sub\\left.txt").c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_READONLY, NULL);
  CloseHandle(file);
  // A new run starts empty.
  EXPECT_EQ(folder, CreateWorkingFolderIn(base + L"\\"));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((folder + L"sub").c_str()));
  EXPECT_EQ(0, DeleteWorkingFolder(folder));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(folder.c_str()));
  EXPECT_EQ(L"", CreateWorkingFolderIn(L""));
  // A file in the folder's place (a full or read-only disk fails the same
  // way): no folder, and the file is left as it was.
  std::wstring blocker = base + L"\\tovarel_temp";
  ASSERT_TRUE(test_support::WriteWholeFile(ToNarrow(blocker), "not a folder"));
  EXPECT_EQ(L"", CreateWorkingFolderIn(base));
  EXPECT_EQ(1, DeleteWorkingFolder(blocker + L"\\"));
  EXPECT_EQ("not a folder", test_support::ReadWholeFile(ToNarrow(blocker)));
  DeleteFileW(blocker.c_str());
  RemoveDirectoryW(base.c_str());
}

unsigned __stdcall ExtractOnOtherThread(void* extract) {
  std::wstring folder = ToWide(BinaryDirectory() + "\\package_thread");
  return static_cast<unsigned>(
      static_cast<Cabinet::CExtract*>(extract)->ExtractFile(ToWide(BinaryDirectory() + "\\package\\two_infs.cab"), folder));
}

TEST(CabinetExtract, OneInstancePerThreadAndNoCallsFromOthers) {
  Cabinet::CExtract first;
  ASSERT_EQ(0, first.CreateFDIContext());
  Cabinet::CExtract second;
  EXPECT_EQ(Cabinet::kExtractSecondInstance, second.CreateFDIContext());
  EXPECT_EQ(L"There must be only one CExtract instance per thread at the same time! Call CleanUp() before you use "
            L"another instance in the same thread!",
            second.LastErrorText());

  HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(NULL, 0, ExtractOnOtherThread, &first, 0, NULL));
  ASSERT_NE(static_cast<HANDLE>(NULL), thread);
  WaitForSingleObject(thread, INFINITE);
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  CloseHandle(thread);
  EXPECT_EQ(static_cast<DWORD>(Cabinet::kExtractOtherThread), code);

  // After clean-up the thread may use another instance.
  EXPECT_EQ(0, first.CleanUp());
  EXPECT_EQ(0, second.CreateFDIContext());
  const std::wstring folder = ToWide(BinaryDirectory() + "\\package_extract");
  EXPECT_TRUE(second.IsCabinet(ToWide(BinaryDirectory() + "\\package\\two_infs.cab")));
  EXPECT_EQ(0, second.ExtractFile(ToWide(BinaryDirectory() + "\\package\\two_infs.cab"), folder));
  EXPECT_NE(std::string::npos, ReadBytes(ToNarrow(folder) + "\\second.inf").find("[Version]"));
  EXPECT_TRUE(Exists(ToNarrow(folder) + "\\default_install.inf"));
  EXPECT_EQ(0, second.CleanUp());
  DeleteWorkingFolder(folder);
}

TEST(CabinetExtract, ErrorTexts) {
  EXPECT_EQ(L"Success", Cabinet::ExtractErrorText(0));
  EXPECT_EQ(L"Corrupt cabinet", Cabinet::ExtractErrorText(4));
  EXPECT_EQ(L"Could not load Cabinet.dll", Cabinet::ExtractErrorText(1000));
  EXPECT_EQ(L"Unknown error", Cabinet::ExtractErrorText(12));
  // The system's own text for a known code.
  const std::wstring denied = Cabinet::SystemErrorText(L"Failure writing to target file", ERROR_ACCESS_DENIED);
  EXPECT_EQ(0u, denied.find(L"Failure writing to target file\nError 5: ")) << ToNarrow(denied);
  EXPECT_EQ(std::wstring::npos, denied.find(L"Microsoft has no explanation"));
  EXPECT_EQ(L"x\nError 987654: Microsoft has no explanation for this error code.",
            Cabinet::SystemErrorText(L"x", 987654));
}

// Removal through UninstallModule, one case per module type, against
// registrations made the way the installer or the bridge leaves them.
class PackageRemoval : public ::testing::Test {
 protected:
  void SetUp() override { ParseParameterString("bv=" + ReplaceAll(kUserAgent, " ", "%20"), &parameters_); }
  int Uninstall(ModuleInfo* module, RecordingReporter* reporter) {
    return UninstallModule(module, parameters_, reporter);
  }
  // A copy of a built file that the removal may delete.
  std::string CopyOf(const std::string& source, const std::string& name) {
    std::string target = BinaryDirectory() + "\\" + name;
    EXPECT_TRUE(CopyFileW(ToWide(source).c_str(), ToWide(target).c_str(), FALSE));
    return target;
  }
  ParameterMap parameters_;
};

TEST_F(PackageRemoval, ActiveXControlIsUnregisteredAndDeleted) {
  std::string control = CopyOf(BinaryDirectory() + "\\package\\activex_probe.dll", "removal_probe.ocx");
  HMODULE library = LoadLibraryW(ToWide(control).c_str());
  ASSERT_NE(static_cast<HMODULE>(NULL), library);
  typedef HRESULT(WINAPI * Register)();
  ASSERT_EQ(S_OK, reinterpret_cast<Register>(GetProcAddress(library, "DllRegisterServer"))());
  FreeLibrary(library);
  ASSERT_TRUE(EqualsNoCase(control, RegisteredServer()));

  ModuleInfo module;
  module.name = "probe";
  module.clsid = std::string("ACTIVEX:") + kProbeClass;
  RecordingReporter reporter;
  EXPECT_EQ(1, Uninstall(&module, &reporter));
  EXPECT_EQ((std::vector<int>{kTextUninstalling, kTextUninstallSuccess}), reporter.statuses);
  EXPECT_EQ((std::vector<int>{0, 10}), reporter.stages);
  EXPECT_FALSE(Exists(control));
  EXPECT_EQ("", RegisteredServer());
}

TEST_F(PackageRemoval, PluginOfTheMimeTypeIsRemovedFromBothRoots) {
  const std::string plugins = "Software\\MozillaPlugins\\@corvale.test/";
  std::string user_copy = CopyOf(BinaryDirectory() + "\\fixtures\\version_single.dll", "removal_user.dll");
  std::string machine_copy = CopyOf(BinaryDirectory() + "\\fixtures\\version_single.dll", "removal_machine.dll");
  std::string other = CopyOf(BinaryDirectory() + "\\fixtures\\version_multi.dll", "removal_other.dll");
  RegWriteString(HKEY_CURRENT_USER, plugins + "single", "Path", user_copy, 0);
  RegWriteString(HKEY_LOCAL_MACHINE, plugins + "single", "Path", machine_copy, 0);
  RegWriteString(HKEY_CURRENT_USER, plugins + "other", "Path", other, 0);

  ModuleInfo module;
  module.clsid = "NPAPI:application/x-corvale-other";  // the second type the file declares
  RecordingReporter reporter;
  EXPECT_EQ(1, Uninstall(&module, &reporter));
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, plugins + "single", 0, false));
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, plugins + "single", 0, false));
  EXPECT_FALSE(Exists(user_copy));
  EXPECT_FALSE(Exists(machine_copy));
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, plugins + "other", 0, false));
  EXPECT_TRUE(Exists(other));
  RegDeleteTree(HKEY_CURRENT_USER, plugins + "other", 0);
  DeleteFileW(ToWide(other).c_str());
}

TEST_F(PackageRemoval, BridgeModuleLeavesTheListAndItsValue) {
  const std::string key = "Software\\Tovarel\\Pontara\\corvale";
  RegWriteString(HKEY_LOCAL_MACHINE, key, "", "list:first,Probe,last", 0);
  RegWriteString(HKEY_LOCAL_MACHINE, key, "probe", "C:\\x\\probe.dll|1.0", 0);
  ModuleInfo module;
  module.clsid = "PONTARA:corvale;probe";
  RecordingReporter reporter;
  EXPECT_EQ(1, Uninstall(&module, &reporter));
  EXPECT_EQ("list:first,last", RegReadString(HKEY_LOCAL_MACHINE, key, "", 0));
  EXPECT_FALSE(RegValueExists(HKEY_LOCAL_MACHINE, key, "probe", 0));
}

TEST_F(PackageRemoval, BridgeRepairPutsTheModuleLastWithItsFile) {
  const std::string list_key = "Software\\Tovarel\\Pontara\\corvale";
  const std::string file_key = "Software\\Tovarel\\Pontara\\probe";
  const std::string file = BinaryDirectory() + "\\package\\activex_probe.dll";
  RegWriteString(HKEY_LOCAL_MACHINE, list_key, "", "list:PROBE,other", 0);
  RegWriteString(HKEY_LOCAL_MACHINE, file_key, "", file, 0);
  ModuleInfo module;
  module.clsid = "PONTARA:corvale;probe";
  module.status = 7;  // found, but not registered with the bridge
  RecordingReporter reporter;
  EXPECT_EQ(1, InstallModule(&module, L"", parameters_, &reporter));
  EXPECT_EQ("list:other,probe", RegReadString(HKEY_LOCAL_MACHINE, list_key, "", 0));
  EXPECT_EQ(file + "|1.0.0.1", RegReadString(HKEY_LOCAL_MACHINE, list_key, "probe", 0));
  RegDeleteTree(HKEY_LOCAL_MACHINE, file_key, 0);
  RegDeleteValue(list_key, "probe", 0);
}

TEST_F(PackageRemoval, FailuresAndMissingRecords) {
  RecordingReporter missing;
  EXPECT_EQ(0, Uninstall(nullptr, &missing));
  EXPECT_EQ((std::vector<int>{kTextDataError}), missing.statuses);
  RecordingReporter missing_install;
  EXPECT_EQ(0, InstallModule(nullptr, L"", parameters_, &missing_install));
  EXPECT_EQ((std::vector<int>{kTextDataError}), missing_install.statuses);

  // A type nothing knows how to remove is a failed removal, logged with 11.
  ModuleInfo module;
  module.clsid = "SOMETHING:else";
  RecordingReporter reporter;
  EXPECT_EQ(0, Uninstall(&module, &reporter));
  EXPECT_EQ((std::vector<int>{kTextUninstalling, kTextFailedUninstall}), reporter.statuses);
  ASSERT_EQ(1u, reporter.logs.size());
  EXPECT_EQ(kLogUninstallFailed, reporter.logs[0].first);
}

}  // namespace
}  // namespace corvale
