// Whole-resource HTTP and HTTPS GETs over WinInet: the setup info and the
// serial into memory, the module packages straight into their files.
#ifndef CORVALE_CORE_WIN_HTTP_DOWNLOAD_H
#define CORVALE_CORE_WIN_HTTP_DOWNLOAD_H

#include <windows.h>
#include <wininet.h>

#include <cstdint>
#include <string>

namespace corvale {

// Results of the downloads besides 0 and the Windows error numbers.
const int kDownloadStatusNotOk = 2;   // the status text, e.g. "404", is handed back
const int kDownloadSaveFailed = -1;   // DownloadToFile could not create or write its file

// State of one transfer; also the WinInet request context, which is how
// DownloadProgressCallback finds it.
struct DownloadContext {
  HWND progress_window = NULL;
  UINT progress_message = 0;
  WPARAM progress_parameter = 0;
  uint32_t expected_length = 0;  // Content-Length, 0 when absent
  uint32_t received = 0;         // bytes WinInet reported received so far
};

// What one transfer may take and whom it trusts. Every transfer has a total
// deadline: a server that trickles a byte now and then would otherwise hold
// the caller (a page's call blocks every tab of the browser) for as long as
// it likes, each byte renewing the receive time-out.
struct TransferRules {
  DWORD deadline_ms = 60000;    // the whole transfer, redirects included; 0: none
  uint32_t min_rate = 0;        // bytes per second on average, demanded once...
  DWORD rate_grace_ms = 0;      // ...this long has passed since the start
  size_t max_body = 0;          // bytes; 0: the cap of texts in memory (32 MiB)
  // HTTPS: the server certificate must pass every check (issuer, name,
  // dates, revocation); off, the problems are ignored and the content is
  // trusted through its envelope signature or digest instead.
  bool validate_certificate = false;
  // The client-certificate dialog is offered only for requests to this
  // server (same scheme, host and port); any other server that insists on
  // a certificate fails with ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED.
  std::string certificate_server;
};

// The rules of each kind of transfer.
TransferRules SetupInfoTransfer(const std::string& module_server);  // 60 s, 4 MiB
TransferRules PackageTransfer(const std::string& module_server);    // 8 KiB/s after 30 s
TransferRules SmallTextTransfer();                                  // serial, setup log: 15 s
TransferRules ImageTransfer();                                      // 10 s, 1 MiB

// Results besides those below: ERROR_INTERNET_TIMEOUT when the deadline
// passed or the rate fell below the minimum, ERROR_INTERNET_INVALID_URL
// for a URL (or a redirect's target) that holds control bytes; nothing is
// sent for it.
int DownloadToString(const std::string& url, const TransferRules& rules, HWND progress_window,
                     UINT progress_message, WPARAM progress_parameter, std::string* output);
int DownloadToFile(const std::string& url, const TransferRules& rules, const std::wstring& path,
                   HWND progress_window, UINT progress_message, WPARAM progress_parameter,
                   std::string* status_text);

// Fetches `url` into `output` under the default TransferRules. Returns 0 on success, kDownloadStatusNotOk when
// the server answered anything but 200 (output then holds the status text),
// ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED when the user cancelled the client
// certificate dialog, ERROR_FILE_TOO_LARGE for a body above the cap (32 MiB
// unless the rules say less; it is held in memory), or the Windows error of the step that failed; on every
// failure but the status one the output keeps what it held (a null output
// gives ERROR_INVALID_PARAMETER before anything is sent). With a progress
// window, each receipt of a body of known length sends it
// (progress_message, progress_parameter, percent * 65536 + 2) synchronously,
// so that window's thread must keep pumping messages meanwhile.
int DownloadToString(const std::string& url, HWND progress_window, UINT progress_message,
                     WPARAM progress_parameter, std::string* output);

// The same transfer written to the file at `path` as it arrives, so that no
// more than a piece of the body is ever in memory. The file is created
// (replacing any earlier one) only once the server has answered 200; a
// transfer that fails after that deletes it again, so a failed download
// leaves no file. Results as DownloadToString's, with the status text in
// `status_text` when one is given, and kDownloadSaveFailed when the file
// could not be created or written.
int DownloadToFile(const std::string& url, const std::wstring& path, HWND progress_window,
                   UINT progress_message, WPARAM progress_parameter, std::string* status_text);

// WinInet status callback installed by the downloads; `context` is the
// DownloadContext of the transfer.
void CALLBACK DownloadProgressCallback(HINTERNET handle, DWORD_PTR context, DWORD status,
                                       LPVOID status_information, DWORD information_length);

}  // namespace corvale

#endif
