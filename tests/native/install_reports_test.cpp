// The install manager's report texts: setup info that could not be loaded,
// the progress line and the error report after failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "admin/install_reports.h"

namespace corvale {
namespace {

TEST(InstallReports, SetupInfoFailureReports) {
  // Each report is a run of "  * Label : value" lines joined by newlines with none at the end. The
  // error code is written in decimal, and downloaded text is copied as it is.
  EXPECT_EQ("  * Error ENC XML DownLoad\n  * URL : http://h/x.enc\n  * Error Code : 12029",
            EnvelopeDownloadReport("http://h/x.enc", 12029));
  EXPECT_EQ("  * Error ENC XML Format\n  * URL : http://h/x.enc\n  * SITEGUID : {g}\n  * DownLoaded : junk\n"
            "  * Error Code : 14",
            EnvelopeFormatReport("http://h/x.enc", "{g}", "junk", 14));
  EXPECT_EQ("  * Error ENC XML GetModule\n  * URL : http://h/x.enc\n  * XML : <a/>",
            SetupInfoParseReport("http://h/x.enc", "<a/>"));
}

TEST(InstallReports, ProgressLine) {
  // The line is "(index/total) name " followed directly by the suffix, so a suffix with a leading
  // blank gives two blanks, and an empty suffix leaves one trailing blank.
  EXPECT_EQ(L"(2/3) Alpha  -> Downloading Module", ProgressLine(2, 3, L"Alpha", L" -> Downloading Module"));
  EXPECT_EQ(L"(1/1) Alpha ", ProgressLine(1, 1, L"Alpha", L""));
}

// The report's labels are passed in, and these English texts fix the expected layout.
ErrorReportTexts EnglishTexts() {
  ErrorReportTexts texts;
  texts.heading = L"The following error occurred during the installation";
  texts.raise_error = L"Raise Error";
  texts.download_url = L"DownLoad URL";
  texts.backup_url = L"BackUP DownLoad URL";
  texts.help_notice = L"** The press of a [ok] button will open the Help page. **";
  texts.help_text = L"Help (not opened)";
  return texts;
}

TEST(InstallReports, ErrorReportListsEveryFailureWithItsUrls) {
  // Each failure opens with "[name]" and its status, then lists its URL and, only when one is set,
  // its backup URL. Only the status line ends in a newline, so a failure's last URL runs straight
  // into the next failure.
  std::vector<FailedModule> failures(2);
  failures[0].name = L"Alpha";
  failures[0].status_text = L"failed download";
  failures[0].url = L"http://h/a.cab";
  failures[0].backup_url = L"http://b/a.cab";
  failures[1].name = L"Beta";
  failures[1].status_text = L"failed verify";
  failures[1].url = L"http://h/b.cab";
  bool offers_help = true;
  EXPECT_EQ(L"The following error occurred during the installation\n"
            L"[Alpha]  * Raise Error : [failed download]\n"
            L"  * DownLoad URL :\n    ** [http://h/a.cab]"
            L"  * BackUP DownLoad URL :\n    ** [http://b/a.cab]"
            L"[Beta]  * Raise Error : [failed verify]\n"
            L"  * DownLoad URL :\n    ** [http://h/b.cab]",
            ErrorReport(failures, EnglishTexts(), &offers_help));
  // offers_help is written false when no failure has a help URL.
  EXPECT_FALSE(offers_help);

  // One failure with a help URL is enough to turn offers_help on, and the help notice is then
  // added at the end, wrapped in "** ... **".
  failures[1].help_url = L"http://h/help";
  std::wstring report = ErrorReport(failures, EnglishTexts(), &offers_help);
  EXPECT_TRUE(offers_help);
  const std::wstring tail = L"\n** ** The press of a [ok] button will open the Help page. ** **";
  ASSERT_GT(report.size(), tail.size());
  EXPECT_EQ(tail, report.substr(report.size() - tail.size()));
}

// The elevated manager opens only web pages; any other help text (a
// program, a share) is shown in the report and never opened.
TEST(InstallReports, OnlyWebPagesAreOfferedAsHelp) {
  const struct {
    const wchar_t* url;
    bool web;
  } cases[] = {
      {L"http://h/help", true},
      {L"HTTPS://help.example.com/a?b=c#d", true},
      {L"\\\\host\\share\\setup.exe", false},
      {L"//host/share/setup.exe", false},
      {L"C:\\Windows\\System32\\calc.exe", false},
      {L"file:///C:/x.exe", false},
      {L"javascript:alert(1)", false},
      {L"ms-settings:", false},
      {L"http:\\\\host\\share", false},
      {L"http:///x", false},
      {L"http://", false},
      {L"http://h/a b", false},
      {L"http://h/a\r\nb", false},
      {L" http://h/", false},
      {L"", false},
  };
  // Only http or https, in any case, followed by "//" and a non-empty host is accepted. Blanks or
  // control characters anywhere, or anything before the scheme, make the text refused.
  for (const auto& c : cases) EXPECT_EQ(c.web, IsWebPageUrl(c.url)) << c.url;

  std::vector<FailedModule> failures(1);
  failures[0].name = L"Alpha";
  failures[0].status_text = L"failed verify";
  failures[0].url = L"http://h/a.cab";
  // A help text that is not a web page is listed under the help_text label instead of being
  // offered, so offers_help stays false and no notice is added.
  failures[0].help_url = L"\\\\host\\share\\help.exe";
  bool offers_help = true;
  EXPECT_EQ(L"The following error occurred during the installation\n"
            L"[Alpha]  * Raise Error : [failed verify]\n"
            L"  * DownLoad URL :\n    ** [http://h/a.cab]"
            L"  * Help (not opened) :\n    ** [\\\\host\\share\\help.exe]",
            ErrorReport(failures, EnglishTexts(), &offers_help));
  EXPECT_FALSE(offers_help);
}

TEST(InstallReports, NoFailureNoReport) {
  bool offers_help = true;
  // With no failures the report is empty, and offers_help is still written false.
  EXPECT_EQ(L"", ErrorReport(std::vector<FailedModule>(), EnglishTexts(), &offers_help));
  EXPECT_FALSE(offers_help);
}

}  // namespace
}  // namespace corvale
