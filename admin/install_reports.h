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
};

// Empty when nothing failed. *offers_help tells whether the report
// announces help pages (some failed module has a help URL).
std::wstring ErrorReport(const std::vector<FailedModule>& failures, const ErrorReportTexts& texts,
                         bool* offers_help);

}  // namespace corvale

#endif
