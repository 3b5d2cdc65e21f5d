// Texts the install manager puts together for the user and the log: the
// reports of a setup info that could not be loaded, the progress line, and
// the error report after a run with failures.
#ifndef CORVALE_ADMIN_INSTALL_REPORTS_H
#define CORVALE_ADMIN_INSTALL_REPORTS_H

#include <string>
#include <vector>

namespace corvale {

std::string EnvelopeDownloadReport(const std::string& url, int code);
std::string EnvelopeFormatReport(const std::string& url, const std::string& site_guid,
                                 const std::string& downloaded, int code);
std::string SetupInfoParseReport(const std::string& url, const std::string& xml);

// "(position/count) name " followed by the stage's suffix.
std::wstring ProgressLine(int position, int count, const std::wstring& name, const std::wstring& suffix);

struct FailedModule {
  std::wstring name;
  std::wstring status_text;  // the row's status when the module gave up
  std::wstring url;
  std::wstring backup_url;
  std::wstring help_url;
};

// The string-table texts the report is made of (2287, 2288, 2289, 2255,
// 2256), looked up by the caller so that a site's own texts apply.
struct ErrorReportTexts {
  std::wstring heading;
  std::wstring raise_error;
  std::wstring download_url;
  std::wstring backup_url;
  std::wstring help_notice;
  std::wstring help_text;  // 2298, before a help URL that is not opened
};

// A help URL the install manager may open: "http://" or "https://" (any
// case) and a host, with no control bytes and no blanks. Anything else (a
// program, a file or share path, another scheme) is only shown as text.
bool IsWebPageUrl(const std::wstring& url);

// Empty when nothing failed. *offers_help tells whether the report
// announces help pages (some failed module has a help URL that passes
// IsWebPageUrl); any other help URL is written into the report as text.
std::wstring ErrorReport(const std::vector<FailedModule>& failures, const ErrorReportTexts& texts,
                         bool* offers_help);

}  // namespace corvale

#endif
