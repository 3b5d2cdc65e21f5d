/*
 * Checks the downloader against a local test server over HTTP and HTTPS: bodies must arrive byte
 * for byte, in memory or in a file, and redirects, status codes, refused connections, bad URLs and
 * bodies cut short must all give the expected results. Progress is checked through
 * ProgressRecorder, a hidden window on its own thread that keeps every WM_USER-range message the
 * downloader posts; Percents then checks each message and takes out its percent. ShortBodyServer
 * is a one-connection socket server that announces more body than it sends. Debug lines are read
 * from the download_url tool run as a child. Stop must end the recorder thread before its messages
 * are read.
 */
#include "core/win/http_download.h"

#include <process.h>
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/win/wide_text.h"
#include "tests/win/support/test_paths.h"
#include "tests/win/support/debug_output.h"
#include "tests/win/support/test_files.h"
#include "tests/win/support/test_server.h"

namespace corvale {
namespace {

// The downloader is handed these two values, and Percents requires every recorded message to carry
// them back, so nothing else in the range passes as progress.
const UINT kProgressMessage = WM_USER + 5;
const WPARAM kProgressParameter = 7;
// A sentinel output value: a result still equal to it shows that a failed call never wrote its
// output.
const char kUntouched[] = "untouched";

// Reproducible bytes of every value, NULs included, so any lost, doubled or
// shifted chunk shows.
std::string Pattern(size_t size, unsigned seed) {
  // Pre-filling with NULs means every byte, zeros included, comes from the generator below.
  std::string bytes(size, '\0');
  unsigned state = seed;
  for (size_t i = 0; i < size; ++i) {
    // A 32-bit linear congruential step; wrapping modulo 2^32 is intended. Seed 1 gives state
    // 1103527590, then 16838 after the shift, whose low byte 198 becomes the first byte.
    state = state * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(state >> 16);
  }
  return bytes;
}

// Text only: the server's SSI pass sends /chunked/ files and must find no
// directive in them.
std::string TextPattern(size_t size) {
  std::string text;
  while (text.size() < size) text += "line " + std::to_string(text.size()) + " of the body\n";
  text.resize(size);
  return text;
}

// Also true for a folder, since only the attributes are asked for.
bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

struct Message {
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

// A hidden window on its own thread that records the WM_USER range, as the
// install dialog receives progress while its worker downloads.
class ProgressRecorder {
 public:
  // The manual-reset event is set by the thread once CreateWindowExW has returned, whether or not
  // it worked, so window_ is final when the wait ends. After the 10 s limit window_ can still be
  // NULL, which the tests assert against.
  ProgressRecorder() {
    ready_ = CreateEventW(NULL, TRUE, FALSE, NULL);
    thread_ = reinterpret_cast<HANDLE>(_beginthreadex(NULL, 0, &ThreadMain, this, 0, NULL));
    WaitForSingleObject(ready_, 10000);
  }
  ~ProgressRecorder() { Stop(); }

  HWND window() const { return window_; }

  // Ends the window thread; the messages are then safe to read.
  const std::vector<Message>& Stop() {
    // thread_ is set to NULL below, so a second call, including the one from the destructor, only
    // returns the messages.
    if (thread_ != NULL) {
      // WM_CLOSE reaches DefWindowProcW, which destroys the window; WM_DESTROY then posts the quit
      // message that ends the thread's GetMessageW loop.
      if (window_ != NULL) PostMessageW(window_, WM_CLOSE, 0, 0);
      // Waiting for the thread to end means messages_ cannot change once the reference is
      // returned.
      WaitForSingleObject(thread_, 10000);
      CloseHandle(thread_);
      thread_ = NULL;
      CloseHandle(ready_);
    }
    return messages_;
  }

 private:
  // The window is created on this thread, so messages posted to it queue here and are handled by
  // this loop, never by the test's own thread.
  static unsigned __stdcall ThreadMain(void* self_pointer) {
    ProgressRecorder* self = static_cast<ProgressRecorder*>(self_pointer);
    WNDCLASSW window_class = {};
    window_class.lpfnWndProc = &WindowProc;
    window_class.hInstance = GetModuleHandleW(NULL);
    window_class.lpszClassName = L"CorvaleProgressRecorder";
    RegisterClassW(&window_class);  // fails harmlessly when already registered
    self->window_ = CreateWindowExW(0, L"CorvaleProgressRecorder", L"", WS_OVERLAPPED, 0, 0, 10,
                                    10, NULL, NULL, GetModuleHandleW(NULL), self);
    // The event is set before the NULL check, so a failed window still releases the constructor at
    // once.
    SetEvent(self->ready_);
    if (self->window_ == NULL) return 1;
    MSG msg;
    while (GetMessageW(&msg, NULL, 0, 0) > 0) DispatchMessageW(&msg);
    return 0;
  }

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // WM_NCCREATE is the first message to bring lpCreateParams, the `self` given to
    // CreateWindowExW. Messages that come before it find GWLP_USERDATA empty, so self is NULL for
    // them.
    if (message == WM_NCCREATE) {
      CREATESTRUCTW* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    ProgressRecorder* self =
        reinterpret_cast<ProgressRecorder*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // The WM_USER range is answered here and never passed to DefWindowProcW. The try/catch stops
    // an allocation failure from unwinding out through the system's message dispatch.
    if (message >= WM_USER && message < WM_USER + 0x100 && self != NULL) {
      try {
        self->messages_.push_back(Message{message, wparam, lparam});
      } catch (...) {
      }
      return 0;
    }
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(window, message, wparam, lparam);
  }

  HANDLE ready_ = NULL;
  HANDLE thread_ = NULL;
  HWND window_ = NULL;
  std::vector<Message> messages_;
};

// The percents carried by a run of progress messages; fails the test on any
// message that is not a well-formed download-progress report.
std::vector<int> Percents(const std::vector<Message>& messages) {
  std::vector<int> percents;
  // Every message must carry all three markers. The low word 2 marks a download report and the
  // high word holds its percent, so MAKELPARAM(2, 50) becomes 50.
  for (const Message& m : messages) {
    EXPECT_EQ(kProgressMessage, m.message);
    EXPECT_EQ(kProgressParameter, m.wparam);
    EXPECT_EQ(2, LOWORD(m.lparam)) << "low word marks a download report";
    percents.push_back(HIWORD(m.lparam));
  }
  return percents;
}

class HttpDownloadTest : public ::testing::Test {
 protected:
  // Every test of the fixture needs the server; if it cannot be loaded, the reason it gives is
  // reported.
  void SetUp() override {
    std::string reason;
    ASSERT_TRUE(server_.Load(&reason)) << reason;
  }

  // Publishes `content` under `path` (below the docroot) and returns it.
  std::string Publish(const std::string& path, const std::string& content) {
    EXPECT_TRUE(server_.WriteDocument(path, content)) << path;
    return content;
  }

  test_support::TestServer server_;
};

TEST_F(HttpDownloadTest, BodiesArriveByteExactOverHttpAndHttps) {
  struct Case {
    const char* name;
    std::string body;
  };
  // The sizes sit either side of 4096 and one is just over 3 MiB (3145745 bytes), so reads that
  // end short of, on, and one byte past a 4096 boundary are all covered. The empty body checks
  // that an empty output is still success.
  const Case cases[] = {
      {"body-empty.bin", ""},
      {"body-small.txt", "small body\r\n"},
      {"body-4095.bin", Pattern(4095, 1)},
      {"body-4096.bin", Pattern(4096, 2)},
      {"body-4097.bin", Pattern(4097, 3)},
      {"body-large.bin", Pattern(3 * 1024 * 1024 + 17, 4)},
  };
  for (const Case& c : cases) {
    Publish(c.name, c.body);
    for (bool secure : {false, true}) {
      std::string path = std::string("/") + c.name;
      std::string url = secure ? server_.SecureUrl(path) : server_.Url(path);
      std::string output = kUntouched;
      ASSERT_EQ(0, DownloadToString(url, NULL, 0, 0, &output)) << url;
      EXPECT_EQ(c.body.size(), output.size()) << url;
      // Uses EXPECT_TRUE and not EXPECT_EQ, so a mismatch of megabytes is not printed in full.
      EXPECT_TRUE(c.body == output) << url;
    }
  }
}

TEST_F(HttpDownloadTest, StatusOtherThan200GivesItsText) {
  for (bool secure : {false, true}) {
    std::string url = secure ? server_.SecureUrl("/no-such-file.bin") : server_.Url("/no-such-file.bin");
    std::string output = kUntouched;
    // A non-200 answer is not an error code: the call returns kDownloadStatusNotOk and puts the
    // status text in place of the body.
    EXPECT_EQ(kDownloadStatusNotOk, DownloadToString(url, NULL, 0, 0, &output)) << url;
    EXPECT_EQ("404", output) << url;
  }
}

TEST_F(HttpDownloadTest, RedirectsAreFollowed) {
  std::string body = Publish("redirect-target.txt", "where the redirect leads\n");
  for (bool secure : {false, true}) {
    std::string path = "/redirect?to=/redirect-target.txt";
    std::string url = secure ? server_.SecureUrl(path) : server_.Url(path);
    std::string output = kUntouched;
    ASSERT_EQ(0, DownloadToString(url, NULL, 0, 0, &output)) << url;
    EXPECT_EQ(body, output);
  }
  std::string log = server_.ReadAccessLog();
  // Both log lines are needed: the 302 proves the redirect was sent, and the 200 proves the target
  // was then fetched.
  EXPECT_NE(std::string::npos, log.find(" GET /redirect?to=/redirect-target.txt 302 ")) << log;
  EXPECT_NE(std::string::npos, log.find(" GET /redirect-target.txt 200 ")) << log;
}

TEST_F(HttpDownloadTest, QueryReachesTheServerUnchanged) {
  std::string output = kUntouched;
  ASSERT_EQ(0, DownloadToString(server_.Url("/ok/query-check?a=1&b=%20x&c=/d"), NULL, 0, 0,
                                &output));
  EXPECT_EQ("OK", output);
  std::string log = server_.ReadAccessLog();
  // The log line keeps "%20" and the unescaped slash, so the downloader sent the query exactly as
  // given, neither decoding nor re-encoding it.
  EXPECT_NE(std::string::npos, log.find(" GET /ok/query-check?a=1&b=%20x&c=/d 200 ")) << log;
}

TEST_F(HttpDownloadTest, RefusedConnectionGivesTheWinInetError) {
  int port = test_support::UnusedLoopbackPort();
  ASSERT_NE(0, port);
  std::string output = kUntouched;
  // A connection failure returns the WinInet error number itself, and the output is left alone.
  EXPECT_EQ(ERROR_INTERNET_CANNOT_CONNECT,
            DownloadToString("http://127.0.0.1:" + std::to_string(port) + "/x", NULL, 0, 0,
                             &output));
  EXPECT_EQ(kUntouched, output);
}

TEST_F(HttpDownloadTest, UnusableUrlsFailWithoutTouchingTheOutput) {
  Publish("reachable.txt", "must not be fetched");
  // reachable.txt is published, so any URL here that was wrongly accepted would fetch a real body
  // and overwrite the sentinel.
  const std::string urls[] = {
      "",  // what a refused absolute path joins to
      "not a url",
      "ftp://127.0.0.1:" + std::to_string(server_.http_port()) + "/reachable.txt",
      "http://127.0.0.1:1:" + std::to_string(server_.http_port()) + "/reachable.txt",
      // Would wrap around to the server's own port in a 16-bit port field.
      "http://127.0.0.1:" + std::to_string(server_.http_port() + 65536) + "/reachable.txt",
  };
  for (const std::string& url : urls) {
    std::string output = kUntouched;
    int result = DownloadToString(url, NULL, 0, 0, &output);
    EXPECT_NE(0, result) << url;
    // A rejected URL must not look like an HTTP status failure either.
    EXPECT_NE(kDownloadStatusNotOk, result) << url;
    EXPECT_EQ(kUntouched, output) << url;
  }
}

TEST_F(HttpDownloadTest, ProgressReachesTheWindowForBodiesOfKnownLength) {
  std::string body = Publish("progress-large.bin", Pattern(2 * 1024 * 1024, 5));
  ProgressRecorder recorder;
  ASSERT_NE(static_cast<HWND>(NULL), recorder.window());
  std::string output;
  ASSERT_EQ(0, DownloadToString(server_.Url("/progress-large.bin"), recorder.window(),
                                kProgressMessage, kProgressParameter, &output));
  EXPECT_TRUE(body == output);

  std::vector<int> percents = Percents(recorder.Stop());
  // A 2 MiB body needs many reads, so fewer than two reports would mean progress was not sent
  // along the way.
  ASSERT_GE(percents.size(), 2u) << "a 2 MB body arrives in many pieces";
  for (size_t i = 0; i < percents.size(); ++i) {
    EXPECT_GE(percents[i], 1);
    EXPECT_LE(percents[i], 100);
    if (i > 0) {
      EXPECT_GE(percents[i], percents[i - 1]) << "progress never goes back";
    }
  }
  // Wine leaves the body bytes that came in with the headers unreported, so
  // a download may end a little short of 100.
  EXPECT_GE(percents.back(), 95);
}

TEST_F(HttpDownloadTest, NoProgressWithoutALengthToMeasureAgainst) {
  // Sent chunked: no Content-Length at all.
  std::string chunked = Publish("chunked/progress.txt", TextPattern(300 * 1024));
  Publish("progress-empty.bin", "");
  struct Case {
    std::string url;
    const std::string* body;
  } cases[] = {
      {server_.Url("/chunked/progress.txt"), &chunked},
      {server_.SecureUrl("/chunked/progress.txt"), &chunked},
      {server_.Url("/progress-empty.bin"), nullptr},  // Content-Length: 0
  };
  for (const Case& c : cases) {
    ProgressRecorder recorder;
    ASSERT_NE(static_cast<HWND>(NULL), recorder.window());
    std::string output = kUntouched;
    ASSERT_EQ(0, DownloadToString(c.url, recorder.window(), kProgressMessage,
                                  kProgressParameter, &output))
        << c.url;
    // The empty-body case has no body pointer and expects an empty output, which still replaces
    // the sentinel.
    EXPECT_TRUE(output == (c.body ? *c.body : std::string())) << c.url;
    EXPECT_TRUE(recorder.Stop().empty()) << c.url;
  }
}

// Packages go straight into their file: the same bytes a download into
// memory gets, and no file at all when the download fails.
TEST_F(HttpDownloadTest, FileDownloadsAreByteExactAndFailuresLeaveNoFile) {
  const std::string path = test_support::BinaryDirectory() + "\\download-to-file.bin";
  // The same path is reused for every case, so a file left over from an earlier run is removed
  // first.
  DeleteFileA(path.c_str());
  struct Case {
    const char* name;
    std::string body;
  };
  const Case cases[] = {
      {"file-empty.bin", ""},
      {"file-4097.bin", Pattern(4097, 6)},
      {"file-large.bin", Pattern(3 * 1024 * 1024 + 17, 7)},
  };
  for (const Case& c : cases) {
    Publish(c.name, c.body);
    for (bool secure : {false, true}) {
      std::string path_on_server = std::string("/redirect?to=/") + c.name;
      std::string url = secure ? server_.SecureUrl(path_on_server) : server_.Url(path_on_server);
      // The path goes through the redirect, so saving to a file follows redirects too; each case
      // overwrites the file the one before it left.
      ASSERT_EQ(0, DownloadToFile(url, ToWide(path), NULL, 0, 0, NULL)) << url;
      std::string saved;
      ASSERT_TRUE(test_support::ReadWholeFile(path, &saved)) << url;
      EXPECT_EQ(c.body.size(), saved.size()) << url;
      EXPECT_TRUE(c.body == saved) << url;
    }
  }
  // The file is deleted here so that FileExists below can only see a file made by the failing
  // calls.
  ASSERT_TRUE(DeleteFileA(path.c_str()));

  std::string status = kUntouched;
  EXPECT_EQ(kDownloadStatusNotOk,
            DownloadToFile(server_.Url("/no-such-file.bin"), ToWide(path), NULL, 0, 0, &status));
  EXPECT_EQ("404", status);
  EXPECT_FALSE(FileExists(path));

  // A file that cannot be created is a failure of its own, not the server's.
  const std::string unreachable = test_support::BinaryDirectory() + "\\no-such-folder\\file.bin";
  EXPECT_EQ(kDownloadSaveFailed,
            DownloadToFile(server_.Url("/file-4097.bin"), ToWide(unreachable), NULL, 0, 0, NULL));
  // An empty path cannot be created either, so it too reports a save failure and not a server
  // failure.
  EXPECT_EQ(kDownloadSaveFailed,
            DownloadToFile(server_.Url("/file-4097.bin"), std::wstring(), NULL, 0, 0, NULL));
  EXPECT_FALSE(FileExists(unreachable));
}

TEST(DownloadArguments, MissingOutputIsRefused) {
  // A missing output is reported as ERROR_INVALID_PARAMETER, not as any connection error.
  EXPECT_EQ(ERROR_INVALID_PARAMETER, DownloadToString("http://127.0.0.1:1/x", NULL, 0, 0, NULL));
}

// A server on a test thread that announces more than it sends, then either
// closes the connection or resets it.
class ShortBodyServer {
 public:
  explicit ShortBodyServer(bool reset) : reset_(reset) {
    WSADATA data;
    // Each instance starts Winsock and its destructor cleans it up, keeping the calls paired.
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    // sin_port stays 0, so bind takes a free port chosen by the system, and getsockname then reads
    // which one it was.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof(address);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) == 0 &&
        listen(listener_, 1) == 0) {
      port_ = ntohs(address.sin_port);
      // The thread starts only when every socket step worked; otherwise port_ stays 0, which the
      // tests assert against.
      thread_ = reinterpret_cast<HANDLE>(_beginthreadex(NULL, 0, &Serve, this, 0, NULL));
    }
  }
  ~ShortBodyServer() {
    // A closed listener makes a blocked accept return INVALID_SOCKET, so Serve ends even when no
    // client came.
    closesocket(listener_);  // unblocks accept when no request came
    if (thread_ != NULL) {
      WaitForSingleObject(thread_, 10000);
      CloseHandle(thread_);
    }
    WSACleanup();
  }
  int port() const { return port_; }

 private:
  static unsigned __stdcall Serve(void* self_pointer) {
    ShortBodyServer* self = static_cast<ShortBodyServer*>(self_pointer);
    SOCKET client = accept(self->listener_, NULL, NULL);
    if (client == INVALID_SOCKET) return 1;
    char request[4096];
    int got = 0;
    std::string seen;
    // Reads only until the blank line that ends the request headers, or until the client stops
    // sending.
    while (seen.find("\r\n\r\n") == std::string::npos &&
           (got = recv(client, request, sizeof(request), 0)) > 0) {
      seen.append(request, got);
    }
    const char answer[] =
        "HTTP/1.1 200 OK\r\nContent-Length: 10000\r\nConnection: close\r\n\r\nonly a part";
    // sizeof - 1 leaves out the array's terminating NUL.
    send(client, answer, sizeof(answer) - 1, 0);
    if (self->reset_) {
      // SO_LINGER on with a zero timeout makes closesocket reset the connection. The other branch
      // sends FIN through shutdown, an orderly close that still comes too early.
      linger hard = {1, 0};
      setsockopt(client, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard),
                 sizeof(hard));
    } else {
      shutdown(client, SD_SEND);
    }
    closesocket(client);
    return 0;
  }

  bool reset_;
  SOCKET listener_ = INVALID_SOCKET;
  HANDLE thread_ = NULL;
  int port_ = 0;
};

TEST(HttpShortBody, TruncatedBodyIsAFailure) {
  for (bool reset : {false, true}) {
    ShortBodyServer server(reset);
    ASSERT_NE(0, server.port());
    std::string output = kUntouched;
    int result = DownloadToString("http://127.0.0.1:" + std::to_string(server.port()) + "/pkg",
                                  NULL, 0, 0, &output);
    EXPECT_NE(0, result) << (reset ? "reset" : "closed");
    // A cut body is a transfer failure, not a status failure, and the output keeps its sentinel.
    EXPECT_NE(kDownloadStatusNotOk, result);
    EXPECT_EQ(kUntouched, output);
  }
}

// What arrived before the break is not left behind as if it were the file.
TEST(HttpShortBody, TruncatedFileIsDeleted) {
  const std::string path = test_support::BinaryDirectory() + "\\download-truncated.bin";
  for (bool reset : {false, true}) {
    ShortBodyServer server(reset);
    ASSERT_NE(0, server.port());
    int result = DownloadToFile("http://127.0.0.1:" + std::to_string(server.port()) + "/pkg", ToWide(path),
                                NULL, 0, 0, NULL);
    EXPECT_NE(0, result) << (reset ? "reset" : "closed");
    EXPECT_NE(kDownloadStatusNotOk, result);
    // The writes themselves worked, so the failure is not a save failure; even so, the part
    // already written must be gone.
    EXPECT_NE(kDownloadSaveFailed, result);
    EXPECT_FALSE(FileExists(path)) << (reset ? "reset" : "closed");
  }
}

// Runs the download_url tool under this process as its debugger and returns
// the downloader's debug lines; *printed gets the tool's "result|length".
std::string DebugLinesOfDownload(const std::string& url, std::string* printed) {
  // Both the program path and the URL are quoted, so a blank in either stays in one argument.
  std::string command = "\"" + test_support::BinaryDirectory() + "\\download_url.exe\" \"" + url + "\"";
  std::string lines;
  for (const std::string& text : test_support::DebugStringsOf(command, "[Dravo]", printed)) {
    // 7 is the length of "[Dravo]": only the downloader's own lines are kept.
    if (text.compare(0, 7, "[Dravo]") == 0) lines += text;
  }
  return lines;
}

TEST_F(HttpDownloadTest, FailuresLeaveTheirDebugLine) {
  Publish("debug-lines.txt", "12345");
  int refused = test_support::UnusedLoopbackPort();
  ASSERT_NE(0, refused);
  struct Case {
    std::string url;
    const char* printed;
    const char* lines;  // a prefix when it ends before "]"
  } cases[] = {
      {server_.Url("/debug-lines.txt"), "0|5\r\n", ""},
      {server_.SecureUrl("/no-such-file.txt"), "2|3\r\n",
       "[Dravo] WinInet End Download - failed status code [404]\n"},
      {"http://127.0.0.1:" + std::to_string(refused) + "/x", "12029|0\r\n",
       "[Dravo] WinInet End Download - failed HttpSendRequest 1 [12029]\n"},
      {"no url", nullptr, "[Dravo] WinInet End Download - failed InternetConnect ["},
  };
  for (const Case& c : cases) {
    std::string printed;
    std::string lines = DebugLinesOfDownload(c.url, &printed);
    if (c.printed != nullptr) {
      EXPECT_EQ(c.printed, printed) << c.url;
    }
    std::string expected = c.lines;
    // The number after InternetConnect's "[" depends on the system, so only the start is compared.
    // The text must then end with "]\n" and hold exactly one line.
    if (!expected.empty() && expected.back() == '[') {
      EXPECT_EQ(0u, lines.find(expected)) << c.url << ": " << lines;
      EXPECT_TRUE(lines.size() > 2 && lines.compare(lines.size() - 2, 2, "]\n") == 0) << lines;
      EXPECT_EQ(1, std::count(lines.begin(), lines.end(), '\n')) << lines;
    } else {
      EXPECT_EQ(expected, lines) << c.url;
    }
  }
}

// The percent rule on its own, fed the way WinInet reports receipts.
TEST(DownloadProgressCallback, PercentOfExpectedLength) {
  ProgressRecorder recorder;
  ASSERT_NE(static_cast<HWND>(NULL), recorder.window());
  DownloadContext context;
  context.progress_window = recorder.window();
  context.progress_message = kProgressMessage;
  context.progress_parameter = kProgressParameter;

  auto receive = [&context](DWORD status, DWORD bytes) {
    // Calls the callback directly, the way WinInet would, with the context pointer as its
    // DWORD_PTR and the byte count as the status information.
    DownloadProgressCallback(NULL, reinterpret_cast<DWORD_PTR>(&context), status, &bytes,
                             sizeof(bytes));
  };
  // No expected length is known yet: the bytes are counted but no message is posted, so the
  // percent list below has no entry for this call.
  receive(INTERNET_STATUS_RESPONSE_RECEIVED, 300);  // headers: no length known yet
  EXPECT_EQ(300u, context.received);
  // The count is reset and a length of 1000 set, so the percents below go 5→0.5 %, 500→50, 999→99,
  // 1000→100 and 1250 held at 100.
  context.received = 0;
  context.expected_length = 1000;
  receive(INTERNET_STATUS_REQUEST_SENT, 400);        // not a receipt
  receive(INTERNET_STATUS_RESPONSE_RECEIVED, 5);     // 0.5 % shows as 1
  receive(INTERNET_STATUS_RESPONSE_RECEIVED, 495);   // 50 %
  receive(INTERNET_STATUS_RESPONSE_RECEIVED, 499);   // 99.9 % truncates to 99
  receive(INTERNET_STATUS_RESPONSE_RECEIVED, 1);     // 100 %
  receive(INTERNET_STATUS_RESPONSE_RECEIVED, 250);   // beyond the length stays 100
  // A call with context 0 must not crash and posts nothing.
  DownloadProgressCallback(NULL, 0, INTERNET_STATUS_RESPONSE_RECEIVED, NULL, 0);

  EXPECT_EQ((std::vector<int>{1, 50, 99, 100, 100}), Percents(recorder.Stop()));
  // Only the five receipts after the reset count, 5 + 495 + 499 + 1 + 250 = 1250; the REQUEST_SENT
  // call is not counted.
  EXPECT_EQ(1250u, context.received);
}

}  // namespace
}  // namespace corvale
