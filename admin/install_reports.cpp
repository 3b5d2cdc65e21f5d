/*
 * Builds the texts shown or logged when an install fails: fixed-layout lines for envelope download
 * and parse errors, the numbered progress line, and the error report for each module. In that
 * report, IsWebPageUrl decides which help links are offered separately and which are printed
 * inline.
 */
#include "admin/install_reports.h"

#include <cstdio>
#include <cwchar>

#include "core/report_text.h"

namespace corvale {

namespace {

std::string Decimal(int code) {
  char text[16];
  // Sixteen characters hold any int in decimal, with its sign and terminator.
  std::snprintf(text, sizeof(text), "%d", code);
  return text;
}

}  // namespace

std::string EnvelopeDownloadReport(const std::string& url, int code) {
  return "  * Error ENC XML DownLoad\n  * URL : " + url + "\n  * Error Code : " + Decimal(code);
}

std::string EnvelopeFormatReport(const std::string& url, const std::string& site_guid,
                                 const std::string& downloaded, int code) {
  // The downloaded text goes through QuotedForReport with kLoggedTextLimit, while the URL and site
  // GUID are placed as they are.
  return "  * Error ENC XML Format\n  * URL : " + url + "\n  * SITEGUID : " + site_guid +
         "\n  * DownLoaded : " + QuotedForReport(downloaded, kLoggedTextLimit) + "\n  * Error Code : " + Decimal(code);
}

std::string SetupInfoParseReport(const std::string& url, const std::string& xml) {
  return "  * Error ENC XML GetModule\n  * URL : " + url + "\n  * XML : " + QuotedForReport(xml, kLoggedTextLimit);
}

std::wstring ProgressLine(int position, int count, const std::wstring& name, const std::wstring& suffix) {
  wchar_t numbers[48];
  std::swprintf(numbers, sizeof(numbers) / sizeof(numbers[0]), L"(%d/%d) ", position, count);
  return numbers + name + L" " + suffix;
}

bool IsWebPageUrl(const std::wstring& url) {
  std::wstring::size_type host;
  if (url.size() > 7 && (url[0] | 0x20) == L'h' && (url[1] | 0x20) == L't' && (url[2] | 0x20) == L't' &&
      (url[3] | 0x20) == L'p' && url.compare(4, 3, L"://") == 0) {
    host = 7;
  } else if (url.size() > 8 && (url[0] | 0x20) == L'h' && (url[1] | 0x20) == L't' && (url[2] | 0x20) == L't' &&
             (url[3] | 0x20) == L'p' && (url[4] | 0x20) == L's' && url.compare(5, 3, L"://") == 0) {
    host = 8;
  } else {
    return false;
  }
  if (url[host] == L'/' || url[host] == L'\\' || url[host] == L':' || url[host] == L'?' || url[host] == L'#') {
    return false;
  }
  for (wchar_t c : url) {
    // Any blank, control character or DEL anywhere in the URL refuses it.
    if (c <= 0x20 || c == 0x7F) return false;
  }
  return true;
}

std::wstring ErrorReport(const std::vector<FailedModule>& failures, const ErrorReportTexts& texts,
                         bool* offers_help) {
  *offers_help = false;
  if (failures.empty()) return std::wstring();
  std::wstring report = texts.heading + L"\n";
  for (const FailedModule& failure : failures) {
    report += L"[" + failure.name + L"]";
    report += L"  * " + texts.raise_error + L" : [" + failure.status_text + L"]\n";
    report += L"  * " + texts.download_url + L" :\n    ** [" + failure.url + L"]";
    if (!failure.backup_url.empty()) {
      report += L"  * " + texts.backup_url + L" :\n    ** [" + failure.backup_url + L"]";
    }
    // A web-page help URL is not printed in the entry; it only sets offers_help, which adds the
    // help notice once at the end.
    if (IsWebPageUrl(failure.help_url)) {
      *offers_help = true;
    } else if (!failure.help_url.empty()) {
      report += L"  * " + texts.help_text + L" :\n    ** [" + failure.help_url + L"]";
    }
  }
  if (*offers_help) report += L"\n** " + texts.help_notice + L" **";
  return report;
}

}  // namespace corvale
