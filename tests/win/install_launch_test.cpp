// The install exports through the real library, with a stand-in manager in
// a temporary install directory that records its parameters and answers as
// each case needs; and the real CorvaleAdm.exe started directly.
#include <windows.h>
#include <process.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/exit_result_key.h"
#include "core/win/registry.h"
#include "core/win/wide_text.h"
#include "tests/win/support/debug_output.h"
#include "tests/win/support/denied_key.h"
#include "tests/win/support/fixture_files.h"
#include "tests/win/support/install_directory.h"
#include "tests/win/support/message_box_watcher.h"
#include "tests/win/support/module_library.h"
#include "tests/win/support/test_paths.h"

namespace corvale {
namespace {

using test_support::BinaryDirectory;
using test_support::ModuleLibrary;

// The library's two notices as a Korean reader sees them.
const char kAlreadyRunningUtf8[] = u8"CorvaleAdm이 이미 실행되어있어 실행을 취소되었습니다.";
const char kCancelledUtf8[] = u8"CorvaleAdm의 실행이 취소되었습니다.[%d]";

// Converts UTF-8 to UTF-16 through a fixed buffer. The -1 length makes the conversion include the
// terminating zero, and at most 2047 wide characters are written, so the last slot keeps the zero
// from the initializer.
std::wstring FromUtf8(const std::string& text) {
  wchar_t wide[2048] = {0};
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide, 2047);
  // Construction from the array stops at the first zero, so the result holds only the converted
  // text.
  return wide;
}

// Builds the expected cancellation notice for a code. For example, -3 puts [-3] in place of [%d]
// in the narrow template, which is then widened so it compares with the wide text a box shows.
std::wstring Cancelled(int code) {
  char text[256] = {0};
  std::snprintf(text, sizeof(text), kCancelledUtf8, code);
  return FromUtf8(text);
}

// Returns the file's bytes unchanged, read in 4096-byte chunks. A file that cannot be opened
// yields an empty string, which callers treat as nothing recorded yet.
std::string ReadWholeFile(const std::string& path) {
  std::string text;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == NULL) return text;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) text.append(buffer, got);
  std::fclose(file);
  return text;
}

// Binary mode keeps the bytes as given, with no line-ending translation. The assert ends only this
// helper, not the calling test, when the file cannot be created.
void WriteWholeFile(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(file != NULL) << path;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

// Records the wide text of each box captioned `caption` in `pid` (0: any
// process) and presses OK; Korean texts survive, unlike with narrow reads.
class WideBoxes {
 public:
  // The thread is started last, once the event and the lock it uses exist. The event is
  // manual-reset, so once set, every later wait in Run sees it.
  WideBoxes(const char* caption, DWORD pid)
      : caption_(caption), pid_(pid), stop_(CreateEventW(NULL, TRUE, FALSE, NULL)) {
    InitializeCriticalSection(&lock_);
    thread_ = reinterpret_cast<HANDLE>(_beginthreadex(NULL, 0, Main, this, 0, NULL));
  }
  // Signals the thread and joins it before freeing the event and the lock, because Run uses both
  // until it returns.
  ~WideBoxes() {
    SetEvent(stop_);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    CloseHandle(stop_);
    DeleteCriticalSection(&lock_);
  }
  // Copies under the lock, so the test thread can read while the watcher thread keeps appending.
  std::vector<std::wstring> Seen() {
    EnterCriticalSection(&lock_);
    std::vector<std::wstring> copy = seen_;
    LeaveCriticalSection(&lock_);
    return copy;
  }
  // Waits up to five seconds for `count` boxes.
  std::vector<std::wstring> WaitFor(size_t count) {
    // 500 polls of 10 ms give the five seconds. It returns early once enough boxes are recorded,
    // and otherwise returns however many arrived, so callers check the size.
    for (int i = 0; i < 500 && Seen().size() < count; ++i) Sleep(10);
    return Seen();
  }

 private:
  // Thread entry in the form _beginthreadex needs; it forwards to the instance passed at creation.
  static unsigned __stdcall Main(void* self) {
    static_cast<WideBoxes*>(self)->Run();
    return 0;
  }
  void Run() {
    // Polls every 20 ms. WAIT_TIMEOUT means keep watching, and any other wait result ends the
    // loop.
    while (WaitForSingleObject(stop_, 20) == WAIT_TIMEOUT) {
      HWND box = test_support::FindMessageBox(caption_, pid_);
      if (box == NULL) continue;
      wchar_t text[4096] = {0};
      // Reads at most 4095 characters from the box's control with id 0xFFFF, so the last slot
      // stays zero.
      GetDlgItemTextW(box, 0xFFFF, text, 4095);
      EnterCriticalSection(&lock_);
      seen_.push_back(text);
      LeaveCriticalSection(&lock_);
      // Dismisses the box, then waits up to one second for its window to go, so the next poll does
      // not record the same box twice.
      test_support::DismissMessageBox(box);
      for (int i = 0; i < 100 && IsWindow(box); ++i) Sleep(10);
    }
  }
  std::string caption_;
  DWORD pid_;
  // Manual-reset event, set only by the destructor.
  HANDLE stop_;
  HANDLE thread_;
  // Guards seen_, which the watcher thread appends to while the test thread copies it.
  CRITICAL_SECTION lock_;
  std::vector<std::wstring> seen_;
};

// A temporary install directory whose CorvaleAdm.exe is the stand-in.
class InstallLaunchTest : public ::testing::Test {
 protected:
  // The directory is named after this process's id, so two running test processes never share one.
  // The manager program is copied in before the install directory is pointed at it, and every case
  // needs the library loaded.
  void SetUp() override {
    char temp[MAX_PATH + 1] = {0};
    GetTempPathA(MAX_PATH, temp);
    char name[64] = {0};
    std::snprintf(name, sizeof(name), "corvale-launch-%lu", GetCurrentProcessId());
    directory_ = std::string(temp) + name;
    // The result is not checked here; if the directory is unusable, the copy below fails and the
    // test stops.
    CreateDirectoryA(directory_.c_str(), NULL);
    ASSERT_TRUE(CopyFileA((BinaryDirectory() + "\\manager_stand_in.exe").c_str(), Manager().c_str(), FALSE));
    // Deleted first in TearDown, before the directory's files are removed.
    install_ = new test_support::ScopedInstallDirectory(directory_);
    ASSERT_TRUE(library_.Loaded());
  }
  void TearDown() override {
    delete install_;
    // Lists every file a case may leave behind; RemoveDirectoryA succeeds only once the directory
    // is empty.
    const char* const files[] = {"CorvaleAdm.exe", "Corvale.dll", "command_line.txt", "stand_in.txt", "stand_in.pid"};
    for (const char* file : files) DeleteFileA((directory_ + "\\" + file).c_str());
    RemoveDirectoryA(directory_.c_str());
  }

  std::string Manager() const { return directory_ + "\\CorvaleAdm.exe"; }
  std::string File(const char* name) const { return directory_ + "\\" + name; }
  // Writes the instruction the program reads, then deletes the previous record, so SentParameters
  // cannot read parameters left by an earlier call.
  void Order(const std::string& order) {
    WriteWholeFile(File("stand_in.txt"), order);
    DeleteFileA(File("command_line.txt").c_str());
  }
  // Looks up the named export on every call and passes the list through unchanged, including null.
  int Install(const char* export_name, const char* list) {
    return library_.Export<InstallFn>(export_name)(list);
  }
  // The recorded parameters without "&rrn=N"; *number gets N.
  std::string SentParameters(int* number) {
    std::string sent = ReadWholeFile(File("command_line.txt"));
    // rfind takes the last occurrence, which is where the number is appended.
    std::string::size_type at = sent.rfind("&rrn=");
    // No number recorded, or no file at all (empty text): the number is -1 and the text is
    // returned as read.
    if (at == std::string::npos) {
      *number = -1;
      return sent;
    }
    *number = std::atoi(sent.c_str() + at + 5);
    // Checks that nothing follows the digits. For a record ending in "&rrn=12", atoi gives 12 and
    // the remainder "12" matches its decimal form.
    EXPECT_EQ(std::to_string(*number), sent.substr(at + 5));
    return sent.substr(0, at);
  }

  std::string directory_;
  test_support::ScopedInstallDirectory* install_ = NULL;
  ModuleLibrary library_;
};

TEST_F(InstallLaunchTest, ParameterStringOfAFullPropertySet) {
  // Records every box shown in this process; this case expects none.
  WideBoxes boxes("Corvale", GetCurrentProcessId());
  const char* const properties[][2] = {
      {"SITEID", "site01"},
      {"SKELLANURL", "http://127.0.0.1/modules/"},
      {"DOMAINHASH", "hash+/="},
      {"SKELLANADMINURL", "http://127.0.0.1/admin/"},
      {"BROWSERUSERAGENT", "Mozilla/4.0 (compatible; MSIE 8.0)"},
      {"BROWSERPLATFORM", "Win32"},
      {"UITYPE", "0"},
      {"LEFTNAVIGATEURL", "left"},
      {"TOPLARGEIMGURL", "large.png"},
      {"TOPSMALLIMGURL", "small.png"},
      {"TITLEIMGURL", "title.png"},
      {"SITEGUID", "{12345678-9ABC-DEF0-1234-56789ABCDEF0}"},
      {"LOGPATH", "log.jsp"},
      {"SERIALPATH", "serial.jsp"},
      {"SETUPINFOPATH", "info"},
      {"LOCAL_SERIAL", "0123abcd-4567ef01"},
      {"LOCALVERSION", "1.0.0.402"},
      {"STATUSCHECK", "1"},
      {"COMPLETEALERT", "2"},
  };
  // Every property must be accepted with 0 before the install runs.
  for (const auto& p : properties) ASSERT_EQ(0, library_.SetProperty(p[0], p[1])) << p[0];
  Order("result 0");
  EXPECT_EQ(0, Install("ProcInstallApps", "a b&c"));
  int number;
  EXPECT_EQ(
      "su=site01&cu=http%3A%2F%2F127%2E0%2E0%2E1%2Fmodules%2F&au=http%3A%2F%2F127%2E0%2E0%2E1%2Fadmin%2F"
      "&bv=Mozilla%2F4%2E0%20%28compatible%3B%20MSIE%208%2E0%29&bb=Win32&ui=1&nu=left&li=large%2Epng"
      "&si=small%2Epng&tiu=title%2Epng&gu=%7B12345678%2D9ABC%2DDEF0%2D1234%2D56789ABCDEF0%7D"
      "&clp=log%2Ejsp&csp=serial%2Ejsp&cpp=info&dm=0&md=1&idmi=a%20b%26c&hoha=hash%2B%2F%3D"
      "&sn=0123abcd%2D4567ef01&ocxv=1%2E0%2E0%2E402&stch=1&cat=2&ias=A",
      SentParameters(&number));
  // The request number starts at 1, and its result key holds the "0" ordered above.
  EXPECT_GE(number, 1);
  EXPECT_EQ("0", RegReadString(HKEY_CURRENT_USER, ExitResultKey(number), "", 0));

  // UITYPE was stored as "1"; a null list sends an empty list; the
  // selection follows the export.
  Order("result 0");
  EXPECT_EQ(0, Install("ProcInstallMustApps", NULL));
  std::string sent = SentParameters(&number);
  EXPECT_NE(std::string::npos, sent.find("&ui=1&")) << sent;
  EXPECT_NE(std::string::npos, sent.find("&idmi=&hoha=")) << sent;
  EXPECT_NE(std::string::npos, sent.find("&ias=M")) << sent;
  Order("result 0");
  EXPECT_EQ(0, Install("ProcInstallOptionApps", "x"));
  EXPECT_NE(std::string::npos, SentParameters(&number).find("&idmi=x&")) << sent;
  EXPECT_NE(std::string::npos, SentParameters(&number).find("&ias=O"));
  // Gives a box raised late by the last call time to appear before checking that none was shown.
  Sleep(100);
  EXPECT_TRUE(boxes.Seen().empty());
}

TEST_F(InstallLaunchTest, ManagerResultsBecomeExportResults) {
  // Result texts that are not one of the handled codes, even non-numeric ones, give 0 and no
  // notice. "100" gives 12 with the already-running notice, and a negative code gives 12 with the
  // cancelled notice carrying that code.
  const struct {
    const char* written;
    int expected;
    const wchar_t* notice;  // null: none; empty: the "cancelled" notice with the code
  } cases[] = {
      {"0", 0, NULL},      {"1", 0, NULL},   {"1002", 0, NULL},
      {"abc", 0, NULL},    {"11 and more", 0, NULL},
      {"100", 12, L"already running"},
      {"-2", 12, L""},     {"-77", 12, L""},
  };
  for (const auto& c : cases) {
    // A new watcher per case, so each case counts only its own boxes.
    WideBoxes boxes("Corvale", GetCurrentProcessId());
    Order(std::string("result ") + c.written);
    EXPECT_EQ(c.expected, Install("ProcInstallApps", NULL)) << c.written;
    if (c.notice == NULL) {
      Sleep(100);
      EXPECT_TRUE(boxes.Seen().empty()) << c.written;
      continue;
    }
    std::vector<std::wstring> seen = boxes.WaitFor(1);
    ASSERT_EQ(1u, seen.size()) << c.written;
    // For "-77", atoi gives -77, and the expected text carries [-77].
    std::wstring expected = *c.notice != L'\0' ? FromUtf8(kAlreadyRunningUtf8) : Cancelled(atoi(c.written));
    EXPECT_EQ(expected, seen[0]) << c.written;
  }
}

TEST_F(InstallLaunchTest, OpenManagerWindowStopsTheLaunch) {
  // A plain static window in this process with the manager's title is enough for the export to
  // treat the manager as already running.
  HWND window = CreateWindowExW(0, L"STATIC", L"Corvale - Module Install Solution", WS_OVERLAPPED, 0, 0, 10, 10,
                                NULL, NULL, NULL, NULL);
  ASSERT_TRUE(window != NULL);
  WideBoxes boxes("Corvale", GetCurrentProcessId());
  Order("result 0");
  EXPECT_EQ(12, Install("ProcInstallApps", "a"));
  std::vector<std::wstring> seen = boxes.WaitFor(1);
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ(FromUtf8(kAlreadyRunningUtf8), seen[0]);
  // With no record written, the program was never started.
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(File("command_line.txt").c_str()));
  DestroyWindow(window);
}

// Polls up to ten seconds for the pid file, then ends that process with exit code 9. It returns 0
// only when it found and terminated the process. The path string must outlive the thread, which
// the test joins before leaving.
unsigned __stdcall KillStandIn(void* pid_file) {
  const std::string& path = *static_cast<const std::string*>(pid_file);
  for (int i = 0; i < 1000; ++i) {
    std::string pid = ReadWholeFile(path);
    if (!pid.empty()) {
      HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(std::atoi(pid.c_str())));
      if (process == NULL) return 1;
      TerminateProcess(process, 9);
      CloseHandle(process);
      return 0;
    }
    Sleep(10);
  }
  return 1;
}

TEST_F(InstallLaunchTest, ManagerGoneWithoutResultEndsTheWait) {
  WideBoxes boxes("Corvale", GetCurrentProcessId());
  // "exit" makes the program end without writing a result; the export must still return 12.
  Order("exit");
  EXPECT_EQ(12, Install("ProcInstallApps", NULL));

  // "hang" keeps the program running until the killer thread terminates it, so the export's wait
  // ends through the process exiting rather than through a result.
  Order("hang");
  std::string pid_file = File("stand_in.pid");
  HANDLE killer = reinterpret_cast<HANDLE>(_beginthreadex(NULL, 0, KillStandIn, &pid_file, 0, NULL));
  EXPECT_EQ(12, Install("ProcInstallApps", NULL));
  // Starts at 1, so a failed GetExitCodeThread counts as not killed.
  DWORD killed = 1;
  WaitForSingleObject(killer, INFINITE);
  GetExitCodeThread(killer, &killed);
  CloseHandle(killer);
  EXPECT_EQ(0u, killed);

  // Each of the two calls shows one notice, in call order.
  std::vector<std::wstring> seen = boxes.WaitFor(2);
  ASSERT_EQ(2u, seen.size());
  // -11: the library's own code, which no manager writes (its -6 is an
  // untrusted server).
  EXPECT_EQ(Cancelled(-11), seen[0]);
  EXPECT_EQ(Cancelled(-11), seen[1]);
}

// Without an install directory the path would be "\\CorvaleAdm.exe": a
// program of that name at the root of the current drive must not be
// started (elevated, from Vista on) in the manager's place.
TEST_F(InstallLaunchTest, NoInstallDirectoryStartsNothing) {
  char temp[MAX_PATH + 1] = {0};
  GetTempPathA(MAX_PATH, temp);
  char previous[MAX_PATH + 1] = {0};
  GetCurrentDirectoryA(MAX_PATH, previous);
  // The current drive becomes the temp directory's drive, so a root-relative path resolves at its
  // root.
  ASSERT_TRUE(SetCurrentDirectoryA(temp));
  // The first three characters of a drive-letter temp path are its root; for example, "C:\\" comes
  // from "C:\\...\\Temp\\".
  const std::string root = std::string(temp, 3);  // "C:\\"
  const std::string planted = root + "CorvaleAdm.exe";
  // A copy of the manager program with a "result 0" order sits at that root; if it were started,
  // it would write command_line.txt there.
  ASSERT_TRUE(CopyFileA(Manager().c_str(), planted.c_str(), FALSE));
  WriteWholeFile(root + "stand_in.txt", "result 0");
  DeleteFileA((root + "command_line.txt").c_str());
  int result;
  std::vector<std::wstring> seen;
  {
    WideBoxes boxes("Corvale", GetCurrentProcessId());
    // An empty install directory for the length of the call.
    test_support::ScopedInstallDirectory none("");
    result = Install("ProcInstallApps", NULL);
    seen = boxes.WaitFor(1);
  }
  // Checked before the cleanup below deletes the record it looks for.
  const bool started = GetFileAttributesA((root + "command_line.txt").c_str()) != INVALID_FILE_ATTRIBUTES;
  const char* const planted_files[] = {"CorvaleAdm.exe", "stand_in.txt", "command_line.txt"};
  for (const char* file : planted_files) DeleteFileA((root + file).c_str());
  SetCurrentDirectoryA(previous);

  EXPECT_FALSE(started);
  EXPECT_EQ(12, result);
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ(Cancelled(-3), seen[0]);
}

// A failed SKELLANURL set keeps the earlier DOMAINHASH (the URL itself is
// stored); LOCALVERSION is filled from the installed library only when empty.
TEST_F(InstallLaunchTest, DomainHashAndLocalVersionAsSent) {
  // Copies the built library into the install directory; its version resource is what the second
  // call sends as 1.0.0.402.
  ASSERT_TRUE(CopyFileA((BinaryDirectory() + "\\Corvale.dll").c_str(), File("Corvale.dll").c_str(), FALSE));
  WideBoxes boxes("Corvale", GetCurrentProcessId());
  ASSERT_EQ(0, library_.SetProperty("SKELLANURL", "http://127.0.0.1/modules/"));
  ASSERT_EQ(0, library_.SetProperty("LOCALVERSION", "9.9.9.9"));
  Order("result 0");
  ASSERT_EQ(0, Install("ProcInstallApps", NULL));
  int number;
  std::string first = SentParameters(&number);
  std::string::size_type at = first.find("&hoha=");
  ASSERT_NE(std::string::npos, at) << first;
  // Takes "&hoha=" up to the next '&'; for example, "&hoha=abc" from "...&hoha=abc&sn=...". The
  // size check then requires a non-empty value.
  const std::string hash = first.substr(at, first.find('&', at + 1) - at);
  ASSERT_GT(hash.size(), std::string("&hoha=").size()) << first;
  EXPECT_NE(std::string::npos, first.find("&ocxv=9%2E9%2E9%2E9&")) << first;

  // A URL without a host is rejected with 2 and shows one notice, which the watcher records and
  // dismisses before the next call.
  EXPECT_EQ(2, library_.SetProperty("SKELLANURL", "nohost"));
  ASSERT_EQ(1u, boxes.WaitFor(1).size());
  ASSERT_EQ(0, library_.SetProperty("LOCALVERSION", ""));
  Order("result 0");
  ASSERT_EQ(0, Install("ProcInstallApps", NULL));
  std::string second = SentParameters(&number);
  EXPECT_NE(std::string::npos, second.find("&cu=nohost&")) << second;
  EXPECT_NE(std::string::npos, second.find(hash + "&")) << second;
  EXPECT_NE(std::string::npos, second.find("&ocxv=1%2E0%2E0%2E402&")) << second;
}

// The install-directory key may not be read (its access list denies it):
// that is no install directory, the call ends with 12 and the notice of
// -3, and nothing is started. (Wine does not check the parent's list when a
// subkey is created by its full path, so the result keys cannot be denied
// this way.)
TEST_F(InstallLaunchTest, UnreadableInstallKeyEndsTheCallBeforeAnyStart) {
  WideBoxes boxes("Corvale", GetCurrentProcessId());
  Order("result 0");
  {
    // The denial lasts only for this scope, so the notice and the record are checked after access
    // is restored.
    test_support::ScopedDeniedKey denied(HKEY_LOCAL_MACHINE, "Software\\Tovarel\\Corvale\\corvale\\Install");
    ASSERT_TRUE(denied.denied());
    EXPECT_EQ(12, Install("ProcInstallApps", NULL));
  }
  std::vector<std::wstring> seen = boxes.WaitFor(1);
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ(Cancelled(-3), seen[0]);
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(File("command_line.txt").c_str()));
}

TEST_F(InstallLaunchTest, MissingManagerIsReported) {
  WideBoxes boxes("Corvale", GetCurrentProcessId());
  // With the program removed, the code is -4, where an unreadable install key gives -3.
  DeleteFileA(Manager().c_str());
  EXPECT_EQ(12, Install("ProcInstallApps", NULL));
  std::vector<std::wstring> seen = boxes.WaitFor(1);
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ(Cancelled(-4), seen[0]);
}

// Wine starts a program alike for "open" and "runas"; the verb each starter
// passed is read from its debug line, with the probe program seeing the
// Windows version of each case (Wine's per-program setting).
TEST_F(InstallLaunchTest, VerbFollowsTheWindowsVersion) {
  const std::string app_key = "Software\\Wine\\AppDefaults\\start_verb_probe.exe";
  const std::string probe = "\"" + BinaryDirectory() + "\\start_verb_probe.exe\" ";
  const std::string idle = testing_support::FixturePath("idle_program.exe");
  const struct {
    const char* wine_version;
    const char* verb;
  } cases[] = {{"winxp", "open"}, {"vista", "runas"}, {"win7", "runas"}, {"win10", "runas"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wine_version);
    ASSERT_EQ(0, RegWriteString(HKEY_CURRENT_USER, app_key, "Version", c.wine_version, 0));
    Order("result 0");
    std::string printed;
    // Runs the probe's "launch" starter and collects its debug lines containing "ShellExecuteEx".
    // The probe must print "0".
    std::vector<std::string> lines = test_support::DebugStringsOf(probe + "launch", "ShellExecuteEx", &printed);
    EXPECT_EQ("0\r\n", printed);
    ASSERT_EQ(1u, lines.size());
    // The verb is "open" only for the earliest version in the table and "runas" for every later
    // one.
    EXPECT_EQ(std::string("[Corvale] ShellExecuteEx ") + c.verb + " \"" + Manager() + "\"\n", lines[0]);

    // The second starter, given a program path, must choose the same verb as the first.
    lines = test_support::DebugStringsOf(probe + "setup \"" + idle + "\"", "ShellExecuteEx", &printed);
    EXPECT_EQ("0\r\n", printed);
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(std::string("[Skellan] ShellExecuteEx ") + c.verb + " \"" + idle + "\"\n", lines[0]);
  }
  RegDeleteTree(HKEY_CURRENT_USER, app_key, 0);
}

// The real manager, started as the library starts it but directly.
class ManagerStartUpTest : public ::testing::Test {
 protected:
  // Runs CorvaleAdm.exe with `parameters`; false when it did not end in time.
  bool Run(const std::string& parameters, DWORD* pid) {
    // The executable path is quoted so spaces in the binary directory do not split it; the
    // parameters follow after one space.
    std::wstring line = L"\"" + ToWide(BinaryDirectory() + "\\CorvaleAdm.exe") + L"\" " + ToWide(parameters);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // CreateProcessW may modify the command line it is given, so it gets a writable,
    // zero-terminated copy.
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(L'\0');
    if (!CreateProcessW(NULL, &buffer[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) return false;
    *pid = process.dwProcessId;
    // Waits up to 30 seconds. The handles are closed either way, and a timeout leaves the process
    // running.
    bool ended = WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return ended;
  }
  // Reads the default value of the result key for a request number.
  static std::string Result(int number) { return RegReadString(HKEY_CURRENT_USER, ExitResultKey(number), "", 0); }
  void SetUp() override {
    // Clears every result key the cases write, including -1 for a call without a number, so a
    // result left from an earlier run cannot satisfy a case.
    const int numbers[] = {-1, 77, 78, 79, 80};
    for (int number : numbers) RegDeleteTree(HKEY_CURRENT_USER, ExitResultKey(number), 0);
  }
};

TEST_F(ManagerStartUpTest, ModeAndUiTypeDecideWithoutAWindow) {
  // Every case sends these; the cases differ only in md, ui and the request number.
  const char kRequired[] = "su=s&cu=http%3A%2F%2Fh%2F&bv=ua&bb=Win32&gu=g&ocxv=1.0";
  const struct {
    const char* extra;
    int number;
    const char* result;
  } cases[] = {
      {"&rrn=77&md=1&ui=4", 77, "1002"},
      {"&rrn=78&md=0&ui=1", 78, "1001"},
      {"&RRN=79&MD=1&UI=9", 79, "1002"},  // short keys in capitals
  };
  // Pid 0 watches boxes from any process, since the manager runs as a child; none may appear.
  WideBoxes boxes("CorvaleAdm", 0);
  for (const auto& c : cases) {
    DWORD pid = 0;
    ASSERT_TRUE(Run(std::string(kRequired) + c.extra, &pid)) << c.extra;
    // md=1 gives 1002 whatever ui is, md=0 with ui=1 gives 1001, and keys in capitals are read
    // like lowercase ones.
    EXPECT_EQ(c.result, Result(c.number)) << c.extra;
  }
  std::vector<std::wstring> seen = boxes.Seen();
  // Narrows the first text character by character, only to print it when the check fails.
  EXPECT_TRUE(seen.empty()) << (seen.empty() ? std::string() : std::string(seen[0].begin(), seen[0].end()));
}

TEST_F(ManagerStartUpTest, MissingParameterShowsTwoMessagesAndWritesMinusTwo) {
  // 1042 is the Korean language id; the expected second box of the first case follows the user's
  // UI language.
  const bool korean = GetUserDefaultUILanguage() == 1042;
  const struct {
    const char* parameters;
    int number;
    std::wstring first;
    std::wstring second;
  } cases[] = {
      {"", -1, L"[Skellan] UnKnow param\n", korean ? FromUtf8(u8"파라미터 오류!") : L"Parameter Error!"},
      // The site's own text for this UI language replaces the table's.
      {"  su=s&rrn=80&cuim=%3C2223eng%3ESite%20text%3C%2F2223eng%3E%3C2223%3EKo%3C%2F2223%3E \t", 80,
       L"[Skellan] UnKnow param\nsu=s&rrn=80&cuim=%3C2223eng%3ESite%20text%3C%2F2223eng%3E%3C2223%3EKo%3C%2F2223%3E",
       GetSystemDefaultUILanguage() == 1042 ? L"Ko" : L"Site text"},
  };
  // The first box echoes the parameters with leading blanks and the trailing blank and tab
  // removed; with empty parameters, only the fixed line remains.
  for (const auto& c : cases) {
    // A new watcher per case, so each case's two boxes are counted on their own.
    WideBoxes boxes("CorvaleAdm", 0);
    DWORD pid = 0;
    ASSERT_TRUE(Run(c.parameters, &pid)) << c.parameters;
    std::vector<std::wstring> seen = boxes.WaitFor(2);
    ASSERT_EQ(2u, seen.size()) << c.parameters;
    EXPECT_EQ(c.first, seen[0]);
    EXPECT_EQ(c.second, seen[1]);
    // Under the request number when one was given, else under -1.
    EXPECT_EQ("-2", Result(c.number)) << c.parameters;
  }
}

}  // namespace
}  // namespace corvale
