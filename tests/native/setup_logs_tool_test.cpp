// corvale-logs: access-log lines of both layouts, the summary's caps, and
// the tool on plain, gzip, cut and garbled logs whose setup-log queries are
// written by the install manager's own encoder. The HTML report must be
// well-formed and carry the numbers of the JSON report.
#include <gtest/gtest.h>
#include <json.h>
#include <sys/wait.h>
#include <tinyxml.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "admin/setup_log_query.h"
#include "tools/logs/access_log_line.h"
#include "tools/logs/setup_log_report.h"
#include "tools/logs/setup_log_summary.h"

namespace corvale {
namespace {

// Builds the query through BuildSetupLogQuery, so the tool is fed exactly what the client's
// encoder writes. An empty module means a report about the whole setup info and also leaves the
// module version empty. The serial is derived from the machine, so reports can name both.
std::string Query(const std::string& machine, const std::string& module, int code,
                  const std::string& os = "Microsoft Windows 10", const std::string& browser = "chrome") {
  SetupLogQueryFields fields;
  fields.user_serial = machine;
  fields.browser_type = browser;
  fields.browser_version = "120.0.6099.71";
  fields.user_agent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64)";
  fields.os_type = os;
  fields.os_type_detail = os + " Pro (build 19045), 64-bit";
  fields.product_version = "1.0.0.402";
  fields.site_url = "s01";
  fields.module_name = module;
  fields.module_version = module.empty() ? "" : "1.0.0.1";
  fields.result_code = code;
  fields.serial = "SERIAL-" + machine;
  std::string query;
  BuildSetupLogQuery(fields, &query);
  return query;
}

// The compact layout: local time with a +09:00 offset, the client address, the quoted request
// target and the status code.
std::string GuideLine(const std::string& time, const std::string& query, int status = 200) {
  return time + "+09:00 10.0.0.7 \"/setuplog?" + query + "\" " + std::to_string(status);
}

// The combined layout: a bracketed time in day/month-name/year form with its offset, a quoted
// request line with method and protocol, then status, byte count, referrer and user agent.
std::string CombinedLine(const std::string& date, const std::string& uri) {
  return "10.0.0.7 - - [" + date + " +0900] \"GET " + uri + " HTTP/1.1\" 200 2 \"-\" \"Mozilla/4.0 (compatible)\"";
}

// A line is accepted only when its time, target and status all parse; on failure the request keeps
// an empty time and target and status 0. Times from either layout come out in one ISO form with
// the offset dropped, not applied. \xHH escapes in the target are decoded exactly once, so an
// escaped backslash followed by x22 stays as the text \x22. Request lines without a method and
// path, impossible months or days, a two-digit status, a missing closing quote, a cut time, an
// empty line and binary bytes are all refused.
TEST(AccessLogLine, BothLayoutsAndWhatIsNoRequest) {
  const struct {
    std::string line;
    bool parsed;
    const char* time;
    const char* target;
    int status;
  } cases[] = {
      {GuideLine("2026-12-13T04:53:50", "a=1"), true, "2026-12-13T04:53:50", "/setuplog?a=1", 200},
      {CombinedLine("13/Dec/2026:04:53:50", "/log/setuplog?a=1"), true, "2026-12-13T04:53:50", "/log/setuplog?a=1",
       200},
      {"::1 - - [01/Feb/2027:00:00:00 +0000] \"GET /x HTTP/1.0\" 404 0 \"-\" \"-\"", true, "2027-02-01T00:00:00",
       "/x", 404},
      // nginx writes a quote or a byte beyond ASCII inside a field as \xHH.
      {CombinedLine("13/Dec/2026:04:53:50", "/s?a=\\x22b\\xC7"), true, "2026-12-13T04:53:50", "/s?a=\"b\xC7", 200},
      {"2026-12-13T04:53:50+09:00 10.0.0.7 \"/s?a=\\x5Cx22\" 200", true, "2026-12-13T04:53:50", "/s?a=\\x22", 200},
      // A TLS hello to the plain port, a request line nginx could not read.
      {"10.0.0.7 - - [13/Dec/2026:04:53:50 +0900] \"\\x16\\x03\\x01\" 400 157 \"-\" \"-\"", false, "", "", 0},
      {"10.0.0.7 - - [13/Dec/2026:04:53:50 +0900] \"-\" 400 0 \"-\" \"-\"", false, "", "", 0},
      {CombinedLine("13/Foo/2026:04:53:50", "/x"), false, "", "", 0},
      {CombinedLine("32/Dec/2026:04:53:50", "/x"), false, "", "", 0},
      {GuideLine("2026-13-13T04:53:50", "a=1"), false, "", "", 0},
      {"2026-12-13T04:53:50+09:00 10.0.0.7 \"/setuplog?a=1\" 20", false, "", "", 0},
      {"2026-12-13T04:53:50+09:00 10.0.0.7 \"/setuplog?a=1", false, "", "", 0},
      {"2026-12-13T04:5", false, "", "", 0},
      {"", false, "", "", 0},
      {"\x1f\x8b\x08\x00 binary", false, "", "", 0},
  };
  for (const auto& c : cases) {
    AccessLogRequest request;
    EXPECT_EQ(c.parsed, ParseAccessLogLine(c.line, &request)) << c.line;
    EXPECT_EQ(c.time, request.time) << c.line;
    EXPECT_EQ(c.target, request.target) << c.line;
    EXPECT_EQ(c.status, request.status) << c.line;
  }
  // RequestQuery keeps what lies between the '?' and a '#', and gives empty text when there is no
  // '?'. RequestPath keeps what lies before the '?'.
  EXPECT_EQ("a=1&b", RequestQuery("/p?a=1&b#frag"));
  EXPECT_EQ("", RequestQuery("/p"));
  EXPECT_EQ("/p", RequestPath("/p?a=1"));
}

// A bare date becomes the first second of that day, or the last second when the second argument is
// true. A full time, with T or a space between date and time, is kept whatever that argument says.
// Anything else, including an hour of 25 or a trailing zone letter, gives empty text.
TEST(AccessLogLine, DateBounds) {
  EXPECT_EQ("2026-12-01T00:00:00", DateBound("2026-12-01", false));
  EXPECT_EQ("2026-12-01T23:59:59", DateBound("2026-12-01", true));
  EXPECT_EQ("2026-12-01T10:11:12", DateBound("2026-12-01T10:11:12", true));
  EXPECT_EQ("2026-12-01T10:11:12", DateBound("2026-12-01 10:11:12", false));
  for (const char* bad : {"", "2026-12", "yesterday", "2026-12-01T25:00:00", "2026-12-01T10:11:12Z"}) {
    EXPECT_EQ("", DateBound(bad, false)) << bad;
  }
}

// With room for two keys per table, one machine and two codes, 50 reports that differ in machine,
// module, system and code keep their first two keys. The other 48 fold into kOtherKey or
// kOtherCode, so each table holds three rows. Only failing machines take a slot: m0 succeeded with
// code 0, m1 fills the single slot, and the failures of m2 to m49 are only counted.
TEST(SetupLogSummaryTest, TablesAreCappedNotGrown) {
  SetupLogSummaryLimits limits;
  limits.keys_per_table = 2;
  limits.machines = 1;
  limits.codes = 2;
  SetupLogSummary summary(limits);
  SetupLogQueryFields fields;
  for (int i = 0; i < 50; ++i) {
    fields.user_serial = "m" + std::to_string(i);
    fields.module_name = "module" + std::to_string(i);
    fields.os_type = "os" + std::to_string(i);
    fields.result_code = i;
    summary.AddReport("2026-12-13T00:00:00", fields);
  }
  EXPECT_EQ(50, summary.setup_logs);
  EXPECT_EQ(3u, summary.modules.size());  // two modules and "(other)"
  EXPECT_EQ(48, (summary.modules[std::make_pair(std::string(kOtherKey), std::string())].tried));
  EXPECT_EQ(3u, summary.systems.size());
  EXPECT_EQ(3u, summary.results.size());  // two codes and the other codes
  EXPECT_EQ(48, summary.results[kOtherCode]);
  EXPECT_EQ(1u, summary.machines.size());  // m0 succeeded; m1 is tracked
  EXPECT_EQ(48, summary.untracked_machine_failures);
}

// Codes 1 to 17 each have a non-empty text, and codes outside 0 to 17 give empty text. BrowserKey
// joins the browser name with a shortened version, 120.0.6099.71 becoming 120, and an empty name
// reads as "(unknown)".
TEST(SetupLogSummaryTest, ResultTextsComeFromTheMessageTable) {
  EXPECT_EQ("installed", SetupResultText(0));
  EXPECT_EQ("Cannot connect Skellan Server", SetupResultText(1));
  EXPECT_EQ("Cannot download Plug-in Setup File", SetupResultText(3));
  EXPECT_EQ("cannot verify install package.", SetupResultText(17));
  for (int code = 1; code <= 17; ++code) EXPECT_NE("", SetupResultText(code)) << code;
  EXPECT_EQ("", SetupResultText(18));
  EXPECT_EQ("", SetupResultText(-1));
  EXPECT_EQ("chrome 120", BrowserKey("chrome", "120.0.6099.71"));
  EXPECT_EQ("(unknown)", BrowserKey("", "1"));
}

TEST(SetupLogReportText, DisplayText) {
  EXPECT_EQ("plain", DisplayText("plain"));
  EXPECT_EQ("\xED\x95\x9C\xEA\xB5\xAD", DisplayText("\xED\x95\x9C\xEA\xB5\xAD"));  // UTF-8 stays
  EXPECT_EQ("\xED\x95\x9C\xEA\xB5\xAD", DisplayText("\xC7\xD1\xB1\xB9"));          // code page 949
  EXPECT_EQ("a?b", DisplayText("a\nb"));
  EXPECT_EQ("??", DisplayText("\xFF\xFF"));
}

// ---- the tool ----------------------------------------------------------------

class LogsToolTest : public ::testing::Test {
 protected:
  // mkdtemp gives each test its own fresh directory, so files written by one test never meet
  // another's; TearDown removes it through the shell.
  void SetUp() override {
    char pattern[] = "/tmp/corvale-logs-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // Binary mode lets NUL bytes, high bytes and line ends land on disk unchanged.
  void Write(const std::string& name, const std::string& content) const {
    std::ofstream out(Path(name).c_str(), std::ios::binary);
    out << content;
  }
  void WriteGzip(const std::string& name, const std::string& content) const {
    gzFile file = gzopen(Path(name).c_str(), "wb");
    ASSERT_NE(nullptr, file);
    // gzwrite returns the number of uncompressed bytes it took, so comparing that with the size
    // proves the whole content went in before gzclose finishes the file.
    ASSERT_EQ(static_cast<int>(content.size()), gzwrite(file, content.data(), static_cast<unsigned>(content.size())));
    gzclose(file);
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name).c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Runs the tool named by CORVALE_LOGS_TOOL through the shell, with standard output in out.txt
  // and standard error in err.txt, both overwritten on each call. args is pasted in raw, so
  // callers quote paths themselves. The exit code is returned, or -1 when the tool did not exit
  // normally.
  int Run(const std::string& args) const {
    std::string command = std::string("'") + CORVALE_LOGS_TOOL + "' " + args + " >'" + Path("out.txt") + "' 2>'" +
                          Path("err.txt") + "'";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Two machines, one of which fails twice; one setup-info failure; a
  // package request and a request from another page in between.
  std::string SampleLog() const {
    // Seven lines in both layouts: five setup-log reports (aa01 Alpha 0, aa01 Beta 17, aa01 Beta
    // 3, bb02 Alpha 0, and bb02's setup-info report with code 1), a package request and a page
    // request. The first report falls one second before the next day begins, and the setup-info
    // report falls on the day after; the date filter cases rely on both.
    return GuideLine("2026-12-12T23:59:59", Query("aa01", "Alpha", 0)) + "\n" +
           GuideLine("2026-12-13T08:00:00", Query("aa01", "Beta", 17)) + "\n" +
           "2026-12-13T08:00:01+09:00 10.0.0.7 \"/pkg/beta.cab\" 200\n" +
           CombinedLine("13/Dec/2026:08:00:02", "/setuplog?" + Query("aa01", "Beta", 3)) + "\n" +
           CombinedLine("13/Dec/2026:08:00:03", "/setuplog?" + Query("bb02", "Alpha", 0, "Microsoft Windows 7", "ie")) +
           "\n" + GuideLine("2026-12-14T09:00:00", Query("bb02", "", 1, "Microsoft Windows 7", "ie")) + "\n" +
           CombinedLine("14/Dec/2026:09:00:01", "/index.html?user=1") + "\n";
  }

  std::string dir_;
};

// The JSON report's numbers by table: "totals.lines" -> 7, "modules.Beta 1.0.0.1.failed" -> 2, ...
std::map<std::string, long long> JsonNumbers(const std::string& text) {
  std::map<std::string, long long> numbers;
  // An unparsable text, or a root that is not an object, gives an empty map, so every lookup then
  // reads 0.
  json_value* root = json_parse(text.c_str(), text.size());
  if (root == nullptr || root->type != json_object) return numbers;
  for (unsigned i = 0; i < root->u.object.length; ++i) {
    const std::string table = root->u.object.values[i].name;
    const json_value* value = root->u.object.values[i].value;
    // A table that is an object, such as totals, maps each member straight to a number.
    if (value->type == json_object) {
      for (unsigned k = 0; k < value->u.object.length; ++k) {
        numbers[table + "." + value->u.object.values[k].name] = value->u.object.values[k].value->u.integer;
      }
    }
    if (value->type != json_array) continue;
    for (unsigned r = 0; r < value->u.array.length; ++r) {
      const json_value* row = value->u.array.values[r];
      if (row->type != json_object) continue;
      std::string key;
      std::map<std::string, long long> row_numbers;
      for (unsigned k = 0; k < row->u.object.length; ++k) {
        const std::string name = row->u.object.values[k].name;
        const json_value* field = row->u.object.values[k].value;
        if (field->type == json_string && (name == "module" || name == "os" || name == "browser" ||
                                            name == "user_serial" || name == "code")) {
          key = field->u.string.ptr;
        }
        if (field->type == json_string && name == "version") key += std::string(" ") + field->u.string.ptr;
        if (field->type == json_integer) row_numbers[name] = field->u.integer;
      }
      for (const auto& n : row_numbers) numbers[table + "." + key + "." + n.first] = n.second;
    }
  }
  json_value_free(root);
  return numbers;
}

// Cells without text read as empty, so atoll gives 0 and the keys stay valid strings.
const char* CellText(const TiXmlElement* cell) {
  const char* text = cell->GetText();
  return text != nullptr ? text : "";
}

// The same numbers read from the HTML report's tables.
std::map<std::string, long long> HtmlNumbers(const TiXmlDocument& document) {
  std::map<std::string, long long> numbers;
  const TiXmlElement* body = document.RootElement()->FirstChildElement("body");
  for (const TiXmlElement* table = body->FirstChildElement("table"); table != nullptr;
       table = table->NextSiblingElement("table")) {
    // A table's id names it as the JSON report does, and cells are taken by position into keys
    // shaped like those of JsonNumbers.
    const std::string id = table->Attribute("id");
    for (const TiXmlElement* row = table->FirstChildElement("tr"); row != nullptr; row = row->NextSiblingElement("tr")) {
      std::vector<std::string> cells;
      for (const TiXmlElement* cell = row->FirstChildElement(); cell != nullptr; cell = cell->NextSiblingElement()) {
        cells.push_back(CellText(cell));
      }
      // Totals rows are handled before the heading check, so every row of that table is read as a
      // name and a value.
      if (id == "totals") {
        numbers["totals." + cells[0]] = std::atoll(cells[1].c_str());
      } else if (row->FirstChildElement("th") != nullptr) {
        continue;  // headings
      } else if (id == "results") {
        numbers["results." + cells[0] + ".count"] = std::atoll(cells[2].c_str());
      } else if (id == "modules") {
        const std::string key = "modules." + cells[0] + " " + cells[1] + ".";
        numbers[key + "tried"] = std::atoll(cells[2].c_str());
        numbers[key + "succeeded"] = std::atoll(cells[3].c_str());
        numbers[key + "failed"] = std::atoll(cells[4].c_str());
      } else if (id == "systems" || id == "browsers") {
        const std::string key = id + "." + cells[0] + ".";
        numbers[key + "tried"] = std::atoll(cells[1].c_str());
        numbers[key + "succeeded"] = std::atoll(cells[2].c_str());
        numbers[key + "failed"] = std::atoll(cells[3].c_str());
      } else if (id == "machines") {
        numbers["machines." + cells[0] + ".failed"] = std::atoll(cells[2].c_str());
      }
    }
  }
  return numbers;
}

TEST_F(LogsToolTest, ReportsOfAPlainLog) {
  Write("access.log", SampleLog());
  ASSERT_EQ(0, Run("--format json '" + Path("access.log") + "'"));
  std::map<std::string, long long> json = JsonNumbers(Read("out.txt"));
  // bb02's Alpha report is on Windows 7 with ie, so Windows 7 shows two tries, and every browser
  // version shortens to 120. aa01's two Beta failures make it the only machine with repeated
  // failures.
  const std::map<std::string, long long> expected_part = {
      {"totals.lines", 7},
      {"totals.setup_logs", 5},
      {"totals.other_requests", 2},
      {"totals.malformed_lines", 0},
      {"totals.repeated_failure_machines", 1},
      {"results.0000.count", 2},
      {"results.0001.count", 1},
      {"results.0003.count", 1},
      {"results.0017.count", 1},
      {"modules.Alpha 1.0.0.1.tried", 2},
      {"modules.Alpha 1.0.0.1.succeeded", 2},
      {"modules.Beta 1.0.0.1.failed", 2},
      {"modules.(setup info) .failed", 1},
      {"systems.Microsoft Windows 10.failed", 2},
      {"systems.Microsoft Windows 7.tried", 2},
      {"browsers.chrome 120.failed", 2},
      {"browsers.ie 120.failed", 1},
      {"machines.aa01.failed", 2},
  };
  for (const auto& entry : expected_part) EXPECT_EQ(entry.second, json[entry.first]) << entry.first;
  EXPECT_EQ(0u, json.count("machines.bb02.failed")) << "one failure is not a repeated one";

  // The text report names the result texts of the message table.
  ASSERT_EQ(0, Run("'" + Path("access.log") + "'"));
  // Text report lines show a code with its count and message, and a machine with its serial, its
  // failure count and the later of its two failures.
  EXPECT_NE(std::string::npos, Read("out.txt").find("0017  1  cannot verify install package."));
  EXPECT_NE(std::string::npos, Read("out.txt").find("aa01, SERIAL-aa01: 2, Beta 0003 at 2026-12-13T08:00:02"));

  // The HTML page is well-formed, self-contained and holds the same numbers.
  ASSERT_EQ(0, Run("--format html --output '" + Path("report.html") + "' '" + Path("access.log") + "'"));
  const std::string html = Read("report.html");
  TiXmlDocument document;
  document.Parse(html.c_str());
  ASSERT_FALSE(document.Error()) << document.ErrorDesc() << " at line " << document.ErrorRow();
  // The page may hold no script and no src or href attribute, so it loads nothing from elsewhere,
  // while its charts are drawn as inline SVG.
  EXPECT_EQ(std::string::npos, html.find("<script"));
  EXPECT_EQ(std::string::npos, html.find("src="));
  EXPECT_EQ(std::string::npos, html.find("href="));
  EXPECT_NE(std::string::npos, html.find("<svg"));
  std::map<std::string, long long> from_html = HtmlNumbers(document);
  // Every JSON number, apart from keys holding .failures, which the HTML tables do not carry, must
  // match the HTML, and every HTML number must exist in the JSON report, so the two agree both
  // ways.
  for (const auto& entry : json) {
    if (entry.first.find(".failures") != std::string::npos) continue;
    EXPECT_EQ(entry.second, from_html[entry.first]) << entry.first;
  }
  for (const auto& entry : from_html) EXPECT_EQ(1u, json.count(entry.first)) << entry.first;

  ASSERT_EQ(0, Run("--format csv '" + Path("access.log") + "'"));
  // The CSV carries one module row with tries, successes and failures, and one module-failure row
  // per code with its text and count.
  EXPECT_NE(std::string::npos, Read("out.txt").find("module,Beta,1.0.0.1,,,2,0,2,\n"));
  EXPECT_NE(std::string::npos, Read("out.txt").find("module-failure,Beta,1.0.0.1,0017,cannot verify install package.,,,,1\n"));
}

// Values come from whoever sends a request: in the CSV report a value a
// spreadsheet would run as a formula is written as text, and quotes and
// commas stay inside their cell.
TEST_F(LogsToolTest, CsvCellsAreNeverFormulas) {
  Write("access.log", GuideLine("2026-12-13T08:00:00", Query("m1", "=HYPERLINK(\"x\",\"y\")", 3)) + "\n" +
                          GuideLine("2026-12-13T08:00:01", Query("m1", "@SUM(A1)", 3, "+os")) + "\n");
  ASSERT_EQ(0, Run("--format csv '" + Path("access.log") + "'"));
  const std::string csv = Read("out.txt");
  // A value starting with '=', '@' or '+' gets a leading apostrophe so a spreadsheet reads it as
  // text. A value holding quotes or commas is wrapped in quotes with its inner quotes doubled, and
  // the apostrophe goes inside them.
  EXPECT_NE(std::string::npos, csv.find("\nmodule,\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\",1.0.0.1,,,1,0,1,\n")) << csv;
  EXPECT_NE(std::string::npos, csv.find("\nmodule,'@SUM(A1),1.0.0.1,,,1,0,1,\n")) << csv;
  EXPECT_NE(std::string::npos, csv.find("\nos,'+os,,,,1,0,1,\n")) << csv;
  // No cell may begin with a bare '=' or '@' right after a separator.
  EXPECT_EQ(std::string::npos, csv.find(",=")) << csv;
  EXPECT_EQ(std::string::npos, csv.find(",@")) << csv;
}

// A bare since date starts at the first second of its day, which drops the report just before it;
// a bare until date runs to the day's last second, which drops the report of the following day.
// outside_dates counts setup-log reports only: in the two-second window three of five are outside,
// while the package and page requests beyond it are not counted. The path filter matches the
// request path as written, so /log/setuplog finds none here.
TEST_F(LogsToolTest, DatesPathsAndFormats) {
  Write("access.log", SampleLog());
  const struct {
    const char* args;
    long long setup_logs;
    long long outside;
  } cases[] = {
      {"--since 2026-12-13", 4, 1},
      {"--until 2026-12-13", 4, 1},
      {"--since 2026-12-13T08:00:02 --until 2026-12-13T08:00:03", 2, 3},
      {"--path /setuplog", 5, 0},
      {"--path /log/setuplog", 0, 0},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(0, Run(std::string(c.args) + " --format json '" + Path("access.log") + "'")) << c.args;
    std::map<std::string, long long> json = JsonNumbers(Read("out.txt"));
    EXPECT_EQ(c.setup_logs, json["totals.setup_logs"]) << c.args;
    EXPECT_EQ(c.outside, json["totals.outside_dates"]) << c.args;
  }
  // A malformed date, an unknown format, a machines value of x or an unknown option exits 1, and
  // an input that cannot be opened exits 2.
  for (const char* bad : {"--since 13.12.2026", "--format xml", "--machines x", "--bogus"}) {
    EXPECT_EQ(1, Run(std::string(bad) + " '" + Path("access.log") + "'")) << bad;
  }
  EXPECT_EQ(2, Run("'" + Path("absent.log") + "'"));
}

TEST_F(LogsToolTest, GzipCutAndGarbledLogs) {
  const std::string log = SampleLog();
  WriteGzip("access.log.1.gz", log);
  Write("access.log", log);
  // The inputs are read one after the other and counted together, the compressed one included,
  // giving 5 + 5 reports.
  ASSERT_EQ(0, Run("--format json '" + Path("access.log.1.gz") + "' '" + Path("access.log") + "'"));
  EXPECT_EQ(10, JsonNumbers(Read("out.txt"))["totals.setup_logs"]);

  // From standard input, compressed too.
  ASSERT_EQ(0, Run("--format json - <'" + Path("access.log.1.gz") + "'"));
  EXPECT_EQ(5, JsonNumbers(Read("out.txt"))["totals.setup_logs"]);

  // A compressed log cut short: what it held before the cut is counted, and
  // the exit tells the file was not read to its end.
  const std::string gz = Read("access.log.1.gz");
  // Dropping the last 12 bytes removes the 8-byte gzip trailer and some compressed data, so
  // decompression ends early. The tool exits 2 and counts one unreadable input, yet keeps at least
  // four of the five reports read before the cut.
  Write("cut.gz", gz.substr(0, gz.size() - 12));
  EXPECT_EQ(2, Run("--format json '" + Path("cut.gz") + "'"));
  std::map<std::string, long long> cut = JsonNumbers(Read("out.txt"));
  EXPECT_EQ(1, cut["totals.unreadable_inputs"]);
  EXPECT_LE(4, cut["totals.setup_logs"]);

  // A plain log cut in the middle of a line, with garbage, binary bytes and
  // an endless line among the requests: each is one malformed line.
  std::string garbled = log.substr(0, log.size() / 2) + "\n" + std::string(200000, 'x') + "\n\x01\x02\xff\xfe\n" +
                        GuideLine("2026-12-13T08:00:00", "userSerial=1&resultCode=abc") + "\n" + log +
                        log.substr(0, 40);
  Write("garbled.log", garbled);
  ASSERT_EQ(0, Run("--format json '" + Path("garbled.log") + "'"));
  std::map<std::string, long long> json = JsonNumbers(Read("out.txt"));
  EXPECT_EQ(5 + 2, json["totals.setup_logs"]);  // the whole log and the cut part's first two
  EXPECT_EQ(5, json["totals.malformed_lines"]);  // the cut line, the long one, binary, the bad code, the tail
}

}  // namespace
}  // namespace corvale
