// The install manager's setup-log reports as the log server (nginx on
// 127.0.0.1) receives them, and the notices the dialog is sent meanwhile.
#include "admin/win/setup_log.h"

#include <process.h>
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "admin/parameter_map.h"
#include "core/environment_properties.h"
#include "core/url_encode.h"
#include "core/win/os_display_info.h"
#include "core/win/wide_text.h"
#include "tests/win/support/debug_output.h"
#include "tests/win/support/message_box_watcher.h"
#include "tests/win/support/test_paths.h"
#include "tests/win/support/test_files.h"
#include "tests/win/support/test_server.h"

namespace corvale {
namespace {

// Caption of every notice box. WindowProc shows boxes under it and each MessageBoxWatcher filters
// by it, so a box under any other caption would not be counted.
const char kNoticeCaption[] = "Setup log notice";

// A Chrome user agent as the parameter string carries it.
const char kChromeAgentParameter[] =
    "Mozilla%2F5.0%20(Windows%20NT%2010.0%3B%20Win64%3B%20x64)%20AppleWebKit%2F537.36%20"
    "(KHTML,%20like%20Gecko)%20Chrome%2F120.0.6099.71%20Safari%2F537.36";

// Stands in for the install dialog: a window on a thread of its own that
// records every notice and shows it in a message box, as the dialog does, so
// the sender waits until the box is closed.
class NoticeWindow {
 public:
  // Starts the window thread and blocks until that thread has tried to create the window. ready_
  // is manual-reset, so the wait returns even if the event was set before it began. SetUp then
  // checks window() for the result.
  NoticeWindow() {
    InitializeCriticalSection(&lock_);
    ready_ = CreateEventW(NULL, TRUE, FALSE, NULL);
    thread_ = reinterpret_cast<HANDLE>(_beginthreadex(NULL, 0, &ThreadMain, this, 0, NULL));
    // A loaded machine can take a while to give a fresh Wine session its first window.
    if (thread_ != NULL) WaitForSingleObject(ready_, 60000);
  }
  // WM_CLOSE lets DefWindowProcW destroy the window, and its WM_DESTROY posts the quit message
  // that ends the thread's loop. Only after waiting for the thread are the handles and the lock
  // released. The wait is bounded so a box left open cannot stall teardown.
  ~NoticeWindow() {
    if (thread_ != NULL) {
      if (window_ != NULL) PostMessageW(window_, WM_CLOSE, 0, 0);
      WaitForSingleObject(thread_, 10000);
      CloseHandle(thread_);
    }
    CloseHandle(ready_);
    DeleteCriticalSection(&lock_);
  }
  NoticeWindow(const NoticeWindow&) = delete;
  NoticeWindow& operator=(const NoticeWindow&) = delete;

  // Handed to CLogManager::window so SendSetupLog has somewhere to send its notices; it stays null
  // if creation failed.
  HWND window() const { return window_; }

  // The notices since the last call, oldest first.
  std::vector<std::wstring> Take() {
    // Swapping under the lock takes every recorded notice at once and leaves the list empty, so
    // each call sees only what arrived after the previous one.
    EnterCriticalSection(&lock_);
    std::vector<std::wstring> taken;
    taken.swap(notices_);
    LeaveCriticalSection(&lock_);
    return taken;
  }

 private:
  // Creates a small window that is never shown and passes this object as the creation parameter.
  // ready_ is set whether or not creation worked, so a failure does not cost the constructor its
  // full minute. The loop ends when GetMessageW returns 0 on WM_QUIT, or -1 on error.
  static unsigned __stdcall ThreadMain(void* self_pointer) {
    NoticeWindow* self = static_cast<NoticeWindow*>(self_pointer);
    WNDCLASSW window_class = {};
    window_class.lpfnWndProc = &WindowProc;
    window_class.hInstance = GetModuleHandleW(NULL);
    window_class.lpszClassName = L"CorvaleSetupLogNotices";
    RegisterClassW(&window_class);
    self->window_ = CreateWindowExW(0, L"CorvaleSetupLogNotices", L"", WS_OVERLAPPED, 0, 0, 10, 10, NULL, NULL,
                                    GetModuleHandleW(NULL), self);
    SetEvent(self->ready_);
    if (self->window_ == NULL) return 1;
    MSG msg;
    while (GetMessageW(&msg, NULL, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    return 0;
  }

  // GWLP_USERDATA is filled from lpCreateParams at WM_NCCREATE, so messages arriving before it
  // find self null and only reach DefWindowProcW. A notice arrives as a pointer to wide text in
  // wparam.
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      CREATESTRUCTW* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    NoticeWindow* self = reinterpret_cast<NoticeWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // The text is copied into notices_ before the box opens, so Take already holds it when the
    // sender resumes. A null text is recorded as "(null)" rather than dereferenced.
    if (message == kSetupLogNoticeMessage && self != NULL) {
      const wchar_t* text = reinterpret_cast<const wchar_t*>(wparam);
      try {
        EnterCriticalSection(&self->lock_);
        self->notices_.push_back(text != NULL ? text : L"(null)");
        LeaveCriticalSection(&self->lock_);
      } catch (...) {
        LeaveCriticalSection(&self->lock_);
      }
      // The box has no owner and runs its own modal loop on this thread, so the handler returns
      // only after the box is closed. Its text is the notice itself, which the tests compare with
      // what the watcher saw.
      MessageBoxW(NULL, text, ToWide(kNoticeCaption).c_str(), MB_OK | MB_ICONEXCLAMATION);
      return 0;
    }
    // Ends the message loop once the window is destroyed, which lets the destructor's wait on the
    // thread finish.
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(window, message, wparam, lparam);
  }

  // Guards notices_, which the window thread fills and the test thread drains through Take.
  CRITICAL_SECTION lock_;
  // Set once by the window thread after its create attempt, and waited on by the constructor.
  HANDLE ready_ = NULL;
  HANDLE thread_ = NULL;
  // Written on the window thread before ready_ is set, and read on the test thread only after the
  // wait.
  HWND window_ = NULL;
  // Notices in arrival order, emptied by each Take.
  std::vector<std::wstring> notices_;
};

// Percent-encodes text with UrlEncode so a URL or path can sit inside the au= or clp= value of a
// parameter string.
std::string Encoded(const std::string& text) {
  std::string encoded;
  UrlEncode(text.data(), text.size(), &encoded);
  return encoded;
}

// Every test gets a loaded log server and a live notice window. SetUp stops the test with the
// server's reason if loading fails, or if the window was never created.
class HttpSetupLog : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    ASSERT_TRUE(server_.Load(&reason)) << reason;
    ASSERT_NE(static_cast<HWND>(NULL), notices_.window());
  }

  // Answers to a log path below the docroot.
  void ServeLogPath(const std::string& path) { ASSERT_TRUE(server_.WriteDocument(path.substr(1), "OK\n")) << path; }

  // The request URIs the server saw for `path` so far, in order, with status.
  // nginx writes a request's log line after answering it, so the last
  // report may reach the log a moment after its sender saw the answer: wait
  // (a few seconds at most) until `at_least` requests are there.
  std::vector<std::string> RequestsFor(const std::string& path, size_t at_least = 0) {
    // Polls up to 100 times, 50 ms apart, so for about five seconds at most. With at_least 0 the
    // first reading is returned as is. Whatever is there after the last try is returned, so a
    // missing report shows up as a failed comparison in the caller rather than a hang.
    std::vector<std::string> requests = ParseRequests(path);
    for (int i = 0; i < 100 && requests.size() < at_least; ++i) {
      Sleep(50);
      requests = ParseRequests(path);
    }
    return requests;
  }

  // Keeps only the access-log lines for GET requests on exactly this path with a query; the "?"
  // after the path excludes longer paths that share it as a prefix. For example " GET /p.jsp?a=1
  // 200 3" yields "/p.jsp?a=1 200": skipping five characters drops " GET ", and the last space
  // cuts off the byte count.
  std::vector<std::string> ParseRequests(const std::string& path) {
    std::vector<std::string> requests;
    std::string log = server_.ReadAccessLog();
    std::string::size_type start = 0;
    while (start < log.size()) {
      std::string::size_type end = log.find('\n', start);
      if (end == std::string::npos) end = log.size();
      std::string line = log.substr(start, end - start);
      std::string::size_type at = line.find(" GET " + path + "?");
      if (at != std::string::npos) {
        std::string rest = line.substr(at + 5);                      // "<uri> <status> <bytes>"
        requests.push_back(rest.substr(0, rest.rfind(' ')));         // "<uri> <status>"
      }
      // Steps past the newline; when the last line has none, end equals the log size and the loop
      // stops.
      start = end + 1;
    }
    return requests;
  }

  // Declared before notices_, so the server is built before the window and torn down after it.
  test_support::TestServer server_;
  NoticeWindow notices_;
};

// A run whose facts are known, so each query can be written out in full.
void FillKnownRun(CLogManager* log) {
  // Most of these values reappear, percent-encoded, in kKnownRunQuery or in the Serial of each
  // tail, so changing one means changing the expected text too.
  log->site_guid = L"{5B3C3E6A-0000-4000-8000-000000000001}";
  log->product_url = L"http://127.0.0.1/modules";
  log->site_url = L"s01";
  log->serial = L"A1B2-C3D4";
  log->user_agent = L"Mozilla/5.0 (Windows NT 6.1; Trident/7.0; rv:11.0) like Gecko";
  log->browser_bits = L"Win32";
  log->product_version = L"1.0.0.402";
  log->browser_type = L"ie";
  log->browser_version = L"11.0";
  log->user_serial = L"1a2b3c4d";
  log->os_type = L"Microsoft Windows 7";
  log->os_type_detail = L"Microsoft Windows 7 Ultimate Edition Service Pack 1 (build 7601), 64-bit";
}

// Common head of every query in the first test, in the order the manager writes it. Dots, dashes,
// brackets, commas and colons are encoded too, so "11.0" appears as "11%2E0". Module, result code
// and Serial follow in each case's tail.
const char kKnownRunQuery[] =
    "userSerial=1a2b3c4d&browserType=ie&browserVer=11%2E0"
    "&userAgent=Mozilla%2F5%2E0%20%28Windows%20NT%206%2E1%3B%20Trident%2F7%2E0%3B%20rv%3A11%2E0%29%20like%20Gecko"
    "&osType=Microsoft%20Windows%207"
    "&osTypeDetail=Microsoft%20Windows%207%20Ultimate%20Edition%20Service%20Pack%201%20%28build%207601%29%2C%2064%2Dbit"
    "&cwVer=1%2E0%2E0%2E402&cwURL=s01";

// Sends one report per result code from a manager holding the known run. After each send it checks
// which notice the window got; at the end it checks that the server saw every report in order and
// that each notice was a real box.
TEST_F(HttpSetupLog, EachResultReachesTheServerAndFailuresAreShown) {
  const std::string path = "/setuplog/each-result.jsp";
  ServeLogPath(path);
  CLogManager log;
  FillKnownRun(&log);
  log.log_server_url = ToWide(server_.Url("/"));
  log.log_path = ToWide(path);
  log.window = notices_.window();
  test_support::MessageBoxWatcher boxes(kNoticeCaption);

  // The notice for an unreachable setup info is its fixed message, a newline, then this detail
  // verbatim. When the detail is empty nothing is appended, so those notices are the bare message.
  const std::wstring kEnvelopeReport =
      L"  * Error ENC XML DownLoad\n  * URL : http://127.0.0.1/file/script/s01_setupinfo.xml.enc\n"
      L"  * Error Code : 12029";
  // The result code is written as four digits; for example kSetupPackageDigest is reported as
  // resultCode=0017. Only the installed and uninstall-complete rows show no notice.
  const struct {
    int code;
    const wchar_t* name;
    const wchar_t* version;
    std::wstring detail;
    const char* tail;       // the query after kKnownRunQuery
    const wchar_t* notice;  // null: nothing shown
  } cases[] = {
      {kSetupInstalled, L"abc", L"1.0.0.1", L"",
       "&moduleName=abc&moduleVer=1%2E0%2E0%2E1&resultCode=0000&Serial=A1B2%2DC3D4", nullptr},
      {kSetupPackageDownload, L"abc", L"1.0.0.1", L"  * HTTP DownLoad Error",
       "&moduleName=abc&moduleVer=1%2E0%2E0%2E1&resultCode=0003&Serial=A1B2%2DC3D4",
       L"Cannot download Plug-in Setup File\n  * HTTP DownLoad Error"},
      {kSetupPackageDigest, L"abc", L"1.0.0.1", L"",
       "&moduleName=abc&moduleVer=1%2E0%2E0%2E1&resultCode=0017&Serial=A1B2%2DC3D4",
       L"cannot verify install package."},
      {kSetupCabExtract, L"Cab Module", L"2.1", L"",
       "&moduleName=Cab%20Module&moduleVer=2%2E1&resultCode=0005&Serial=A1B2%2DC3D4", L"CAB file extract faile"},
      {kSetupHook, L"hooked", L"3", L"", "&moduleName=hooked&moduleVer=3&resultCode=0009&Serial=A1B2%2DC3D4",
       L"HOOK execute fail"},
      {kSetupAddCode, L"coded", L"4", L"", "&moduleName=coded&moduleVer=4&resultCode=0010&Serial=A1B2%2DC3D4",
       L"ADDCODE execute fail"},
      {kSetupUninstallFailed, L"abc", L"1.0.0.1", L"",
       "&moduleName=abc&moduleVer=1%2E0%2E0%2E1&resultCode=0011&Serial=A1B2%2DC3D4", L"UNINSTALL execute fail"},
      {kSetupUninstallComplete, L"abc", L"1.0.0.1", L"",
       "&moduleName=abc&moduleVer=1%2E0%2E0%2E1&resultCode=0012&Serial=A1B2%2DC3D4", nullptr},
      // Reports about the whole setup info name no module.
      {kSetupInfoUnreachable, L"", L"", kEnvelopeReport,
       "&moduleName=&moduleVer=&resultCode=0001&Serial=A1B2%2DC3D4",
       L"Cannot connect Skellan Server\n  * Error ENC XML DownLoad\n"
       L"  * URL : http://127.0.0.1/file/script/s01_setupinfo.xml.enc\n  * Error Code : 12029"},
      {kSetupEnvelopeFormat, L"", L"", L"", "&moduleName=&moduleVer=&resultCode=0014&Serial=A1B2%2DC3D4",
       L"invalidate format of enc-xml."},
      {kSetupEnvelopeSignature, L"", L"", L"", "&moduleName=&moduleVer=&resultCode=0015&Serial=A1B2%2DC3D4",
       L"invalidate signature of enc-xml."},
      {kSetupInfoFormat, L"", L"", L"", "&moduleName=&moduleVer=&resultCode=0016&Serial=A1B2%2DC3D4",
       L"invalidate format of dec-xml."},
  };
  std::vector<std::string> expected_requests;
  std::vector<std::string> expected_boxes;
  for (const auto& c : cases) {
    // Each of these sends returns 1, failures included, because the report itself reached the
    // server; the notice only informs the user.
    EXPECT_EQ(1, SendSetupLog(c.code, &log, c.name, c.version, c.detail)) << c.code;
    // Read right after the send. This works because the window records a notice before its box
    // opens and the sender waits for the box.
    std::vector<std::wstring> shown = notices_.Take();
    if (c.notice == nullptr) {
      EXPECT_TRUE(shown.empty()) << c.code;
    } else {
      ASSERT_EQ(1u, shown.size()) << c.code;
      EXPECT_EQ(c.notice, shown[0]) << c.code;
      expected_boxes.push_back(ToNarrow(c.notice));
    }
    // Every case, with a notice or without, adds one request, and each is answered 200 from the
    // page ServeLogPath wrote.
    expected_requests.push_back(path + "?" + kKnownRunQuery + c.tail + " 200");
  }
  // Waits for all of them, since the server may log the last request a moment after answering it.
  EXPECT_EQ(expected_requests, RequestsFor(path, expected_requests.size()));

  // The notices were real boxes, closed before each report went on.
  std::vector<test_support::SeenBox> seen = boxes.Seen();
  // Boxes must match notices one for one, and in the same order.
  ASSERT_EQ(expected_boxes.size(), seen.size());
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(expected_boxes[i], seen[i].text) << i;
}

// Sends a report from an empty manager, then fills the manager from a parameter string and the
// machine's properties and sends again, comparing both queries.
TEST_F(HttpSetupLog, RunFactsComeFromParametersAndMachine) {
  const std::string path = "/setuplog/run-facts.jsp";
  ServeLogPath(path);
  CLogManager log;
  // Before anything is filled the report says so.
  log.log_server_url = ToWide(server_.Url(""));
  log.log_path = ToWide(path);
  // With nothing filled in, userSerial, osType and Serial read "(unknown)", the other fields are
  // empty, and resultCode is 0000, as the first expected request shows.
  EXPECT_EQ(1, SendSetupLog(kSetupInstalled, &log, L"", L"", L""));

  ParameterMap parameters;
  const std::string agent = kChromeAgentParameter;
  // su becomes cwURL, cu product_url, gu site_guid, bb browser_bits, sn Serial and ocxv cwVer. au
  // and clp name the server and path this report goes to.
  ASSERT_EQ(kParametersComplete,
            ParseParameterString("su=s01&cu=http%3A%2F%2F127.0.0.1%2Fmodules&au=" + Encoded(server_.Url("/")) +
                                     "&clp=" + Encoded(path) + "&bv=" + agent +
                                     "&bb=Win32&gu=site-guid&sn=A1B2-C3D4&ocxv=1.0.0.402&rrn=5",
                                 &parameters));
  ASSERT_EQ(0, log.Initialize(parameters));
  EXPECT_EQ(L"site-guid", log.site_guid);
  EXPECT_EQ(L"http://127.0.0.1/modules", log.product_url);
  // Type and version are taken from the agent string in bv, not passed on their own.
  EXPECT_EQ(L"chrome", log.browser_type);
  EXPECT_EQ(L"120.0.6099.71", log.browser_version);
  EXPECT_EQ(L"Win32", log.browser_bits);

  // The machine's own description, kept where the rest of the manager finds it.
  EnvironmentProperties& properties = CurrentEnvironmentProperties();
  std::string volume = properties.Get(kLocalVolumeInfo);
  std::string os_name = properties.Get(kLocalMsOsName);
  std::string os_detail = properties.Get(kLocalMsOsDetailName);
  // The volume text becomes userSerial. osTypeDetail is the OS name, a space, then the detail, as
  // the second expected request builds it.
  EXPECT_EQ(VolumeSerialText(), volume);
  ASSERT_FALSE(os_name.empty());
  EXPECT_EQ(0u, os_name.find("Microsoft Windows ")) << os_name;
  EXPECT_NE(std::string::npos, os_detail.find("(build ")) << os_detail;

  EXPECT_EQ(1, SendSetupLog(kSetupPackageDigest, &log, L"abc", L"1.0.0.1", L""));
  const std::vector<std::string> expected = {
      path +
          "?userSerial=%28unknown%29&browserType=&browserVer=&userAgent=&osType=%28unknown%29&osTypeDetail="
          "&cwVer=&cwURL=&moduleName=&moduleVer=&resultCode=0000&Serial=%28unknown%29 200",
      path + "?userSerial=" + volume +
          "&browserType=chrome&browserVer=120%2E0%2E6099%2E71"
          "&userAgent=Mozilla%2F5%2E0%20%28Windows%20NT%2010%2E0%3B%20Win64%3B%20x64%29%20AppleWebKit%2F537%2E36%20"
          "%28KHTML%2C%20like%20Gecko%29%20Chrome%2F120%2E0%2E6099%2E71%20Safari%2F537%2E36"
          "&osType=" + Encoded(os_name) + "&osTypeDetail=" + Encoded(os_name + " " + os_detail) +
          "&cwVer=1%2E0%2E0%2E402&cwURL=s01&moduleName=abc&moduleVer=1%2E0%2E0%2E1&resultCode=0017"
          "&Serial=A1B2%2DC3D4 200",
  };
  EXPECT_EQ(expected, RequestsFor(path, expected.size()));
  // A failure with no dialog to show it in is only logged.
  EXPECT_TRUE(notices_.Take().empty());
}

TEST_F(HttpSetupLog, UnansweredReportsAreShownWithTheirUrl) {
  // A return of 0 means no free port was found, and the test stops.
  const int port = test_support::UnusedLoopbackPort();
  ASSERT_NE(0, port);
  const std::string unreachable = "http://127.0.0.1:" + std::to_string(port);
  // Query of a manager with no facts, module abc, version 1; each block appends its own result
  // code and Serial.
  const char kFreshQuery[] =
      "?userSerial=%28unknown%29&browserType=&browserVer=&userAgent=&osType=%28unknown%29&osTypeDetail="
      "&cwVer=&cwURL=&moduleName=abc&moduleVer=1&resultCode=";
  test_support::MessageBoxWatcher boxes(kNoticeCaption);

  {  // Nobody listens: the failure itself, then the report that could not be sent.
    CLogManager log;
    log.log_server_url = ToWide(unreachable + "/");
    log.log_path = L"/log/setup.jsp";
    log.window = notices_.window();
    // Returns 0 because nothing was delivered. Two notices follow: the download failure itself,
    // then the send failure with the full request URL.
    EXPECT_EQ(0, SendSetupLog(kSetupPackageDownload, &log, L"abc", L"1", L""));
    std::wstring url = ToWide(unreachable + "/log/setup.jsp" + kFreshQuery + "0003&Serial=%28unknown%29");
    EXPECT_EQ((std::vector<std::wstring>{L"Cannot download Plug-in Setup File", L"fail to send setup log.\n * URL : " + url}),
              notices_.Take());
  }
  {  // The server answers, but not with the log page: not sent either.
    CLogManager log;
    log.log_server_url = ToWide(server_.Url(""));
    log.log_path = L"setuplog/no-such-page.jsp";
    log.window = notices_.window();
    // The page was never served, so the server's answer does not count as delivery. An installed
    // result shows nothing of its own, so only the send failure appears.
    EXPECT_EQ(0, SendSetupLog(kSetupInstalled, &log, L"abc", L"1", L""));
    std::wstring url = ToWide(server_.Url("/setuplog/no-such-page.jsp") + kFreshQuery + "0000&Serial=%28unknown%29");
    EXPECT_EQ((std::vector<std::wstring>{L"fail to send setup log.\n * URL : " + url}), notices_.Take());
  }
  {  // With notices off nothing is shown, failure or not.
    CLogManager log;
    log.log_server_url = ToWide(unreachable);
    log.log_path = L"log";
    log.window = notices_.window();
    // With notify 0 neither the failure nor the failed send is shown, even though a window is set.
    log.notify = 0;
    EXPECT_EQ(0, SendSetupLog(kSetupPackageDigest, &log, L"abc", L"1", L""));
    EXPECT_TRUE(notices_.Take().empty());
  }
  {  // No dialog yet, no log server named: the report is lost quietly.
    CLogManager log;
    // A default manager has no window and no server URL, and a null manager is accepted too; both
    // return 0 without showing anything.
    EXPECT_EQ(0, SendSetupLog(kSetupInfoUnreachable, &log, L"", L"", L"  * Error ENC XML DownLoad"));
    EXPECT_EQ(0, SendSetupLog(kSetupInstalled, nullptr, L"abc", L"1", L""));
  }
  // Two boxes from the first block and one from the second, none from the last two.
  EXPECT_EQ(3u, boxes.Seen().size());
}

// Runs send_setup_log.exe as its own process and captures the debug lines carrying the tag,
// together with what the tool printed.
TEST_F(HttpSetupLog, DebugLinesTellWhatWasSent) {
  const std::string path = "/setuplog/debug-lines.jsp";
  ServeLogPath(path);
  const int port = test_support::UnusedLoopbackPort();
  ASSERT_NE(0, port);
  // Arguments: parameter string, result code, module name, version, detail.
  const std::string tool = "\"" + test_support::BinaryDirectory() + "\\send_setup_log.exe\" ";
  const std::string facts = std::string("su=s01&cu=x&bv=") + kChromeAgentParameter +
                            "&bb=Win32&gu=g&sn=A1&ocxv=1.0&rrn=5&clp=" + Encoded(path);
  const std::string browser_lines[] = {
      "[Skellan] Initialize::GetBrowserInfoString m_strBrowserType : chrome",
      "[Skellan] Initialize::GetBrowserInfoString m_strBrowserVersion : 120.0.6099.71",
  };

  std::string printed;
  std::vector<std::string> lines = test_support::DebugStringsOf(
      tool + "\"" + facts + "&au=" + Encoded(server_.Url("")) + "\" 17 abc 1.0 \"  * detail\"", "[Skellan]",
      &printed);
  // The tool prints SendSetupLog's return value; 1 means the report reached the server.
  EXPECT_EQ("1\r\n", printed);
  std::vector<std::string> requests = RequestsFor(path, 1);
  ASSERT_EQ(1u, requests.size());
  // Drops the trailing " 200" to rebuild the absolute URL the tool logged.
  const std::string url = server_.Url(requests[0].substr(0, requests[0].size() - 4));  // without " 200"
  EXPECT_EQ((std::vector<std::string>{browser_lines[0], browser_lines[1],
                                      "[Skellan] CLogManager::SendSetupLog strErrMsg - cannot verify install package.\n"
                                      "  * detail",
                                      "\n[Skellan] LogServer URL : " + url + "\n",
                                      "\n[Skellan] LogServer Response : OK\n\n"}),
            lines);

  // Nobody answers: the URL is still told, no response follows.
  const std::string unreachable = "http://127.0.0.1:" + std::to_string(port);
  // Code 0 carries an empty message, and with nobody listening no response line follows the URL
  // line.
  lines = test_support::DebugStringsOf(tool + "\"" + facts + "&au=" + Encoded(unreachable) + "\" 0 abc 1.0 \"\"",
                                  "[Skellan]", &printed);
  EXPECT_EQ("0\r\n", printed);
  // Two browser lines, the message line and the URL line.
  ASSERT_EQ(4u, lines.size());
  EXPECT_EQ("[Skellan] CLogManager::SendSetupLog strErrMsg - ", lines[2]);
  const std::string url_line = "\n[Skellan] LogServer URL : " + unreachable + path + "?userSerial=";
  EXPECT_EQ(0u, lines[3].find(url_line)) << lines[3];
  // The query still ends with the result code and the serial from sn=A1.
  EXPECT_NE(std::string::npos, lines[3].find("&resultCode=0000&Serial=A1\n")) << lines[3];
}

}  // namespace
}  // namespace corvale
