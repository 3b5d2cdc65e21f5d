#include "core/win/http_download.h"

#include <cstring>
#include <new>

#include "core/http_url.h"
#include "core/win/scoped_handles.h"
#include "core/win/wide_text.h"

namespace corvale {

namespace {

const wchar_t kUserAgent[] = L"SkellanEX Agent/3.0";
const DWORD kConnectTimeoutMs = 5000;
// Longest wait for the answer or for the next bytes of a body. Without it a
// server that stops sending mid-body holds the caller (the page's call, or
// the install manager's row) for as long as the connection stays open.
const DWORD kReceiveTimeoutMs = 30000;
const DWORD kReadChunk = 4096;
// Client-certificate retries per send pass: the first try plus six more.
const int kMaxSendRetries = 5;

const DWORD kRequestFlags =
    INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_COOKIES;
// Redirects are followed here rather than by WinInet, which (under Wine at
// least) follows a redirect loop for ever; beyond this many hops the
// download fails.
const int kMaxRedirects = 10;
// Unless a transfer asks for full validation, any server certificate is
// accepted: what we fetch is trusted through the envelope signature and the
// package digests, not through the channel.
const DWORD kIgnoredCertificateProblems =
    SECURITY_FLAG_IGNORE_REVOCATION | SECURITY_FLAG_IGNORE_UNKNOWN_CA |
    SECURITY_FLAG_IGNORE_CERT_CN_INVALID | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID |
    SECURITY_FLAG_IGNORE_REDIRECT_TO_HTTPS | SECURITY_FLAG_IGNORE_REDIRECT_TO_HTTP;
const DWORD kErrorDialogFlags = FLAGS_ERROR_UI_FILTER_FOR_ERRORS |
                                FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS |
                                FLAGS_ERROR_UI_FLAGS_GENERATE_DATA;

const char kLineOpen[] = "[Dravo] WinInet End Download - failed InternetOpen [";
const char kLineConnect[] = "[Dravo] WinInet End Download - failed InternetConnect [";
const char kLineRequest[] = "[Dravo] WinInet End Download - failed HttpOpenRequest [";
const char kLineQueryFlags[] =
    "[Dravo] WinInet End Download - failed InternetQueryOption INTERNET_OPTION_SECURITY_FLAGS [";
const char kLineSetFlags[] =
    "[Dravo] WinInet End Download - failed InternetSetOption INTERNET_OPTION_SECURITY_FLAGS [";
const char kLineSend1[] = "[Dravo] WinInet End Download - failed HttpSendRequest 1 [";
const char kLineSend2[] = "[Dravo] WinInet End Download - failed HttpSendRequest 2 [";
const char kLineStatusQuery[] =
    "[Dravo] WinInet End Download - failed HttpQueryInfo HTTP_QUERY_STATUS_CODE [";
const char kLineStatus[] = "[Dravo] WinInet End Download - failed status code [";
const char kLineRead[] = "[Dravo] WinInet End Download - failed InternetReadFile [";
const char kLineMemory[] = "[Dravo] WinInet End Download - failed out of memory [";
const char kLineRedirects[] = "[Dravo] WinInet End Download - failed too many redirects [";
const char kLineTooLarge[] = "[Dravo] WinInet End Download - failed body too large [";
const char kLineCreateFile[] = "[Dravo] WinInet End Download - failed CreateFile [";
const char kLineWriteFile[] = "[Dravo] WinInet End Download - failed WriteFile [";
const char kLineControlBytes[] = "[Dravo] WinInet End Download - failed control bytes in URL [";
const char kLineDeadline[] = "[Dravo] WinInet End Download - failed deadline passed [";
const char kLineSlow[] = "[Dravo] WinInet End Download - failed below the minimum rate [";

void DebugLine(const char* prefix, const char* detail) {
  char line[256];
  lstrcpynA(line, prefix, sizeof(line));
  size_t used = strlen(line);
  lstrcpynA(line + used, detail, static_cast<int>(sizeof(line) - used));
  used = strlen(line);
  lstrcpynA(line + used, "]\n", static_cast<int>(sizeof(line) - used));
  OutputDebugStringA(line);
}

// Returns the error so a failing step reads "return Failed(kLine..., error)".
DWORD Failed(const char* prefix, DWORD error) {
  char number[16];
  wsprintfA(number, "%lu", error);
  DebugLine(prefix, number);
  return error;
}

// Content-Length as WinInet hands it over: decimal digits, maybe blanks.
bool ReadLength(const wchar_t* text, uint32_t* length) {
  while (*text == L' ') ++text;
  if (*text < L'0' || *text > L'9') return false;
  uint64_t value = 0;
  for (; *text >= L'0' && *text <= L'9'; ++text) {
    value = value * 10 + static_cast<uint64_t>(*text - L'0');
    if (value > 0xFFFFFFFFull) value = 0xFFFFFFFFull;
  }
  *length = static_cast<uint32_t>(value);
  return true;
}

DWORD SendRequest(HINTERNET request) {
  if (HttpSendRequestW(request, NULL, 0, NULL, 0)) return ERROR_SUCCESS;
  DWORD error = GetLastError();
  return error == ERROR_SUCCESS ? ERROR_INTERNET_INTERNAL_ERROR : error;
}

// A server that asks for a client certificate first gets none at all; only
// when it insists, and only when `offer_dialog`, is the user asked to pick
// one.
DWORD SendWithClientCertificate(HINTERNET request, bool offer_dialog) {
  for (int counter = 0;; ++counter) {
    DWORD error = SendRequest(request);
    if (error == ERROR_SUCCESS) return ERROR_SUCCESS;
    Failed(kLineSend1, error);
    if (counter > kMaxSendRetries) break;
    if (error != ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED) return error;
    DWORD no_certificate = 0;
    InternetSetOptionW(request, INTERNET_OPTION_SECURITY_SELECT_CLIENT_CERT, &no_certificate,
                       sizeof(no_certificate));
  }
  if (!offer_dialog) return ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED;
  for (int counter = 0;; ++counter) {
    DWORD error = SendRequest(request);
    if (error == ERROR_SUCCESS) return ERROR_SUCCESS;
    Failed(kLineSend2, error);
    if (counter > kMaxSendRetries || error != ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED) {
      return error;
    }
    if (InternetErrorDlg(GetDesktopWindow(), request, error, kErrorDialogFlags, NULL) != 0) {
      return ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED;
    }
  }
}

bool IsRedirect(const std::string& status) {
  return status == "301" || status == "302" || status == "303" || status == "307" || status == "308";
}

std::string QueryLocation(HINTERNET request) {
  wchar_t location[2048];
  memset(location, 0, sizeof(location));
  DWORD size = sizeof(location) - sizeof(wchar_t);
  if (!HttpQueryInfoW(request, HTTP_QUERY_LOCATION, location, &size, NULL)) return std::string();
  return ToNarrow(location, sizeof(location) / sizeof(location[0]));
}

// Where a body goes as it arrives.
class BodySink {
 public:
  virtual ~BodySink() {}
  // Called once the server has answered 200, before the first piece; 0 or
  // the result the download ends with.
  virtual int Open() { return 0; }
  // The next piece of the body; 0 or the result the download ends with.
  virtual int Take(const char* data, DWORD size) = 0;
};

// Texts (setup info, serial, log answers, images, files named by an INF)
// are kept in memory, inside the browser's process for the library: a
// server sending without end would take all of it. None comes near this.
const size_t kMaxTextBody = 32 * 1024 * 1024;

class StringSink : public BodySink {
 public:
  explicit StringSink(size_t max_body) : max_body_(max_body == 0 || max_body > kMaxTextBody ? kMaxTextBody : max_body) {}
  int Take(const char* data, DWORD size) override {
    if (size > max_body_ - body.size()) return Failed(kLineTooLarge, ERROR_FILE_TOO_LARGE);
    body.append(data, size);
    return 0;
  }
  std::string body;

 private:
  size_t max_body_;
};

// The clock of one transfer: its deadline and its minimum average rate.
class TransferClock {
 public:
  explicit TransferClock(const TransferRules& rules) : rules_(rules), start_(GetTickCount()) {}

  DWORD Elapsed() const { return GetTickCount() - start_; }

  // How long the next wait may last: the receive time-out, cut to what is
  // left of the deadline (at least 1 ms; Expired tells when none is left).
  DWORD NextWait(DWORD longest) const {
    if (rules_.deadline_ms == 0) return longest;
    DWORD elapsed = Elapsed();
    if (elapsed >= rules_.deadline_ms) return 1;
    DWORD left = rules_.deadline_ms - elapsed;
    return left < longest ? left : longest;
  }

  // 0 while the transfer may go on, else the error it ends with.
  DWORD Check(uint64_t received) const {
    DWORD elapsed = Elapsed();
    if (rules_.deadline_ms != 0 && elapsed >= rules_.deadline_ms) {
      return Failed(kLineDeadline, ERROR_INTERNET_TIMEOUT);
    }
    if (rules_.min_rate != 0 && elapsed >= rules_.rate_grace_ms && elapsed > 0 &&
        received * 1000 / elapsed < rules_.min_rate) {
      return Failed(kLineSlow, ERROR_INTERNET_TIMEOUT);
    }
    return 0;
  }

 private:
  const TransferRules& rules_;
  DWORD start_;
};

void SetWait(HINTERNET handle, DWORD option, DWORD milliseconds) {
  InternetSetOptionW(handle, option, &milliseconds, sizeof(milliseconds));
}

// Writes the body to its file; whatever it created goes again unless the
// download reaches Keep.
class FileSink : public BodySink {
 public:
  explicit FileSink(const std::wstring& path) : path_(path) {}
  ~FileSink() override {
    if (!created_) return;
    file_.Reset();
    DeleteFileW(path_.c_str());
  }
  int Open() override {
    file_.Reset(CreateFileW(path_.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL));
    if (!file_) {
      Failed(kLineCreateFile, GetLastError());
      return kDownloadSaveFailed;
    }
    created_ = true;
    return 0;
  }
  // A write that takes only part of the piece (a nearly full disk does
  // that) is followed by one for the rest, which then tells why it failed.
  int Take(const char* data, DWORD size) override {
    while (size > 0) {
      DWORD written = 0;
      if (!WriteFile(file_.Get(), data, size, &written, NULL) || written == 0) {
        DWORD error = GetLastError();
        Failed(kLineWriteFile, error == ERROR_SUCCESS ? ERROR_WRITE_FAULT : error);
        return kDownloadSaveFailed;
      }
      data += written;
      size -= written;
    }
    return 0;
  }
  void Keep() {
    file_.Reset();
    created_ = false;
  }

 private:
  std::wstring path_;
  ScopedFile file_;
  bool created_ = false;
};

// The transfer shared by both downloads: redirects, status, length check and
// progress here, the body handed to `sink` piece by piece. `status_text`
// (may be null) gets the status of an answer other than 200.
int Download(const std::string& url_text, const TransferRules& rules, DownloadContext* context,
             BodySink* sink, std::string* status_text) {
  TransferClock clock(rules);
  // Declared in opening order so they close in reverse, on every path.
  ScopedInternet internet(InternetOpenW(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, NULL, NULL, 0));
  if (!internet) return Failed(kLineOpen, GetLastError());
  if (context->progress_window != NULL) {
    InternetSetStatusCallbackW(internet.Get(), DownloadProgressCallback);
  }
  SetWait(internet.Get(), INTERNET_OPTION_CONNECT_TIMEOUT, clock.NextWait(kConnectTimeoutMs));
  SetWait(internet.Get(), INTERNET_OPTION_RECEIVE_TIMEOUT, clock.NextWait(kReceiveTimeoutMs));

  std::string current = url_text;
  for (int redirects = 0;; ++redirects) {
    // A URL made of a page's or a server's values: a CR LF in it would
    // become a header line of its own.
    if (!IsFreeOfControlBytes(current)) return Failed(kLineControlBytes, ERROR_INTERNET_INVALID_URL);
    DWORD expired = clock.Check(0);
    if (expired != 0) return expired;
    // A URL we cannot split leaves host and path empty; the connect step
    // then fails with WinInet's own error, which is what callers report.
    HttpUrl url;
    ParseHttpUrl(current, &url);
    bool secure = url.scheme == kSchemeHttps;

    std::wstring host = ToWide(url.host);
    ScopedInternet connection(InternetConnectW(internet.Get(), host.c_str(),
                                               static_cast<INTERNET_PORT>(url.port), NULL, NULL,
                                               INTERNET_SERVICE_HTTP, 0, 0));
    if (!connection) return Failed(kLineConnect, GetLastError());

    std::wstring path = ToWide(url.path);
    DWORD flags = kRequestFlags | INTERNET_FLAG_NO_AUTO_REDIRECT | (secure ? INTERNET_FLAG_SECURE : 0);
    ScopedInternet request(HttpOpenRequestW(connection.Get(), L"GET", path.c_str(), NULL, NULL,
                                            NULL, flags, reinterpret_cast<DWORD_PTR>(context)));
    if (!request) return Failed(kLineRequest, GetLastError());
    // Set on the request as well: not every WinInet passes the session's
    // receive time-out down to its requests.
    SetWait(request.Get(), INTERNET_OPTION_CONNECT_TIMEOUT, clock.NextWait(kConnectTimeoutMs));
    SetWait(request.Get(), INTERNET_OPTION_RECEIVE_TIMEOUT, clock.NextWait(kReceiveTimeoutMs));

    // Every transfer has a connection of its own: a connection WinInet kept
    // from an earlier request is not checked again (Wine at least skips the
    // certificate of a reused one), so a transfer that demands a valid
    // certificate must never inherit one accepted under ignore flags.
    HttpAddRequestHeadersW(request.Get(), L"Connection: close\r\n", static_cast<DWORD>(-1),
                           HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE);

    if (secure && !rules.validate_certificate) {
      DWORD security = 0;
      DWORD size = sizeof(security);
      if (!InternetQueryOptionW(request.Get(), INTERNET_OPTION_SECURITY_FLAGS, &security, &size)) {
        return Failed(kLineQueryFlags, GetLastError());
      }
      security |= kIgnoredCertificateProblems;
      if (!InternetSetOptionW(request.Get(), INTERNET_OPTION_SECURITY_FLAGS, &security,
                              sizeof(security))) {
        return Failed(kLineSetFlags, GetLastError());
      }
    }

    DWORD error = SendWithClientCertificate(request.Get(), IsSameServer(current, rules.certificate_server));
    if (error != ERROR_SUCCESS) {
      // A send cut short by the deadline reads as WinInet's time-out.
      DWORD expired_now = clock.Check(0);
      return expired_now != 0 ? expired_now : error;
    }

    wchar_t status_code[32];
    memset(status_code, 0, sizeof(status_code));
    DWORD size = sizeof(status_code) - sizeof(wchar_t);
    if (!HttpQueryInfoW(request.Get(), HTTP_QUERY_STATUS_CODE, status_code, &size, NULL)) {
      return Failed(kLineStatusQuery, GetLastError());
    }
    std::string status = ToNarrow(status_code, sizeof(status_code) / sizeof(status_code[0]));
    if (IsRedirect(status)) {
      std::string location = QueryLocation(request.Get());
      if (!location.empty()) {
        if (redirects >= kMaxRedirects) return Failed(kLineRedirects, ERROR_HTTP_REDIRECT_FAILED);
        current = ResolveLocation(url, location);
        context->received = 0;
        continue;
      }
    }
    if (status != "200") {
      DebugLine(kLineStatus, status.c_str());
      if (status_text != NULL) *status_text = status;
      return kDownloadStatusNotOk;
    }

    wchar_t length_text[32];
    memset(length_text, 0, sizeof(length_text));
    size = sizeof(length_text) - sizeof(wchar_t);
    bool has_length =
        HttpQueryInfoW(request.Get(), HTTP_QUERY_CONTENT_LENGTH, length_text, &size, NULL) &&
        ReadLength(length_text, &context->expected_length);

    int opened = sink->Open();
    if (opened != 0) return opened;

    // A failed read, or a body shorter than announced, is a broken transfer:
    // handing over what arrived would pass a truncated file as a whole one.
    uint64_t total = 0;
    char chunk[kReadChunk];
    for (;;) {
      DWORD read = 0;
      SetWait(request.Get(), INTERNET_OPTION_RECEIVE_TIMEOUT, clock.NextWait(kReceiveTimeoutMs));
      // A read asks only for what has arrived: a read of a whole chunk waits
      // until the chunk is full, and a server sending a byte now and then
      // would keep it (and the deadline check after it) waiting for hours.
      DWORD available = 0;
      if (!InternetQueryDataAvailable(request.Get(), &available, 0, 0)) {
        error = GetLastError();
        DWORD expired_now = clock.Check(total);
        if (expired_now != 0) return expired_now;
        return Failed(kLineRead, error == ERROR_SUCCESS ? ERROR_INTERNET_CONNECTION_ABORTED : error);
      }
      DWORD wanted = available == 0 || available > kReadChunk ? kReadChunk : available;
      if (!InternetReadFile(request.Get(), chunk, wanted, &read)) {
        error = GetLastError();
        DWORD expired_now = clock.Check(total);
        if (expired_now != 0) return expired_now;
        return Failed(kLineRead, error == ERROR_SUCCESS ? ERROR_INTERNET_CONNECTION_ABORTED : error);
      }
      if (read == 0) break;
      int taken = sink->Take(chunk, read);
      if (taken != 0) return taken;
      total += read;
      DWORD late = clock.Check(total);
      if (late != 0) return late;
    }
    if (has_length && total != context->expected_length) {
      return Failed(kLineRead, ERROR_INTERNET_CONNECTION_ABORTED);
    }
    return 0;
  }
}

}  // namespace

TransferRules SetupInfoTransfer(const std::string& module_server) {
  TransferRules rules;
  rules.deadline_ms = 60000;
  rules.max_body = 4 * 1024 * 1024;
  rules.certificate_server = module_server;
  return rules;
}

TransferRules PackageTransfer(const std::string& module_server) {
  // Packages may be large and links slow: no fixed limit, but a transfer
  // that averages under 8 KiB/s once its first 30 s have passed is given up.
  TransferRules rules;
  rules.deadline_ms = 0;
  rules.min_rate = 8 * 1024;
  rules.rate_grace_ms = 30000;
  rules.certificate_server = module_server;
  return rules;
}

TransferRules SmallTextTransfer() {
  TransferRules rules;
  rules.deadline_ms = 15000;
  rules.max_body = 64 * 1024;
  return rules;
}

TransferRules ImageTransfer() {
  TransferRules rules;
  rules.deadline_ms = 10000;
  rules.max_body = 1024 * 1024;
  return rules;
}

int DownloadToString(const std::string& url, HWND progress_window, UINT progress_message,
                     WPARAM progress_parameter, std::string* output) {
  return DownloadToString(url, TransferRules(), progress_window, progress_message, progress_parameter, output);
}

int DownloadToFile(const std::string& url, const std::wstring& path, HWND progress_window,
                   UINT progress_message, WPARAM progress_parameter, std::string* status_text) {
  return DownloadToFile(url, TransferRules(), path, progress_window, progress_message, progress_parameter,
                        status_text);
}

int DownloadToString(const std::string& url, const TransferRules& rules, HWND progress_window,
                     UINT progress_message, WPARAM progress_parameter, std::string* output) {
  if (output == NULL) return ERROR_INVALID_PARAMETER;
  try {
    // Outlives the handles: the request keeps a pointer to it until closed.
    DownloadContext context;
    context.progress_window = progress_window;
    context.progress_message = progress_message;
    context.progress_parameter = progress_parameter;
    StringSink sink(rules.max_body);
    int result = Download(url, rules, &context, &sink, output);
    if (result == 0) output->swap(sink.body);
    return result;
  } catch (const std::bad_alloc&) {
    return Failed(kLineMemory, ERROR_NOT_ENOUGH_MEMORY);
  }
}

int DownloadToFile(const std::string& url, const TransferRules& rules, const std::wstring& path,
                   HWND progress_window, UINT progress_message, WPARAM progress_parameter,
                   std::string* status_text) {
  try {
    // A file that is not kept is deleted when the sink goes.
    FileSink sink(path);
    DownloadContext context;
    context.progress_window = progress_window;
    context.progress_message = progress_message;
    context.progress_parameter = progress_parameter;
    int result = Download(url, rules, &context, &sink, status_text);
    if (result == 0) sink.Keep();
    return result;
  } catch (const std::bad_alloc&) {
    return Failed(kLineMemory, ERROR_NOT_ENOUGH_MEMORY);
  }
}

void CALLBACK DownloadProgressCallback(HINTERNET, DWORD_PTR context_value, DWORD status,
                                       LPVOID status_information, DWORD information_length) {
  if (status != INTERNET_STATUS_RESPONSE_RECEIVED) return;
  DownloadContext* context = reinterpret_cast<DownloadContext*>(context_value);
  if (context == NULL || status_information == NULL || information_length < sizeof(DWORD)) {
    return;
  }
  context->received += *static_cast<const DWORD*>(status_information);
  if (context->expected_length == 0) return;

  unsigned percent = 100;
  if (context->received <= context->expected_length) {
    percent = static_cast<unsigned>(static_cast<double>(context->received) /
                                    context->expected_length * 100.0);
    if (percent == 0) percent = 1;
  }
  if (context->progress_window == NULL) return;
  SendMessageW(context->progress_window, context->progress_message, context->progress_parameter,
               static_cast<LPARAM>(percent * 65536 + 2));
}

}  // namespace corvale
