/*
 * Turns a SetupLogSummary into a report in one of four formats: text, CSV, JSON, or a
 * self-contained HTML page. Each writer first calls MakeRows, which labels and sorts the module,
 * OS and browser tallies and picks the machines with repeated failures. The writer then walks
 * those rows and the same eight counters, so all formats give the same content in the same order.
 * Rows point into the summary's maps, so the summary must stay unchanged while a writer runs.
 * Client-supplied text goes through DisplayText and then through the chosen format's own escaping.
 */
#include "tools/logs/setup_log_report.h"

#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace corvale {

namespace {

// ---- the rows every format writes, in one order --------------------------

struct TallyRow {
  // Already passed through ModuleLabel or KeyLabel, so it is safe to print but still needs the
  // chosen format's escaping.
  std::string name;     // module name, OS or browser (display text)
  std::string version;  // module version (modules only)
  // Points at the map entry inside the summary, so the row is valid only while that summary lives
  // unchanged.
  const SetupLogTally* tally;
};

// user_serial is the DisplayText form of the machines map key; the machine's own serial is
// converted only when it is written.
struct MachineRow {
  std::string user_serial;
  const FailingMachine* machine;
};

// Strict ordering for std::sort: more failures first, then more attempts, then name and version
// ascending. Two rows with 5 failures and 9 vs 4 tries put the 9 first.
bool MoreFailures(const TallyRow& a, const TallyRow& b) {
  if (a.tally->failed != b.tally->failed) return a.tally->failed > b.tally->failed;
  if (a.tally->tried != b.tally->tried) return a.tally->tried > b.tally->tried;
  if (a.name != b.name) return a.name < b.name;
  return a.version < b.version;
}

// An empty module name gets "(setup info)"; any other name is made printable by DisplayText.
std::string ModuleLabel(const std::string& name) { return name.empty() ? "(setup info)" : DisplayText(name); }
// An empty OS or browser key is shown as "(unknown)".
std::string KeyLabel(const std::string& key) { return key.empty() ? "(unknown)" : DisplayText(key); }

// The sorted, labelled rows every writer prints from, built once per report by MakeRows.
struct Rows {
  std::vector<TallyRow> modules;
  std::vector<TallyRow> systems;
  std::vector<TallyRow> browsers;
  std::vector<MachineRow> machines;  // the shown ones
  // Counted before the shown list is cut to machines_shown, so it can exceed machines.size().
  int64_t repeated_machines = 0;     // all machines with two failures or more
  // Copied from summary.results in that container's iteration order, without re-sorting.
  std::vector<std::pair<int, int64_t>> results;
};

// The module key is a (name, version) pair, and both parts are made printable. Only machines with
// at least two failures are kept. They are sorted by failures descending, then by serial, and then
// cut. With 120 such machines and machines_shown 50, repeated_machines is 120 and 50 rows remain;
// with machines_shown 0 the list is empty.
Rows MakeRows(const SetupLogSummary& summary, const ReportContext& context) {
  Rows rows;
  for (const auto& entry : summary.modules) {
    rows.modules.push_back({ModuleLabel(entry.first.first), DisplayText(entry.first.second), &entry.second});
  }
  for (const auto& entry : summary.systems) rows.systems.push_back({KeyLabel(entry.first), "", &entry.second});
  for (const auto& entry : summary.browsers) rows.browsers.push_back({KeyLabel(entry.first), "", &entry.second});
  std::sort(rows.modules.begin(), rows.modules.end(), MoreFailures);
  std::sort(rows.systems.begin(), rows.systems.end(), MoreFailures);
  std::sort(rows.browsers.begin(), rows.browsers.end(), MoreFailures);
  for (const auto& entry : summary.machines) {
    if (entry.second.failed < 2) continue;
    ++rows.repeated_machines;
    rows.machines.push_back({DisplayText(entry.first), &entry.second});
  }
  std::sort(rows.machines.begin(), rows.machines.end(), [](const MachineRow& a, const MachineRow& b) {
    if (a.machine->failed != b.machine->failed) return a.machine->failed > b.machine->failed;
    return a.user_serial < b.user_serial;
  });
  if (rows.machines.size() > context.machines_shown) rows.machines.resize(context.machines_shown);
  for (const auto& entry : summary.results) rows.results.push_back(entry);
  return rows;
}

// Result codes are printed four digits wide with leading zeros, so 7 becomes "0007" and 1234 stays
// "1234"; kOtherCode is printed as kOtherKey instead.
std::string CodeText(int code) {
  if (code == kOtherCode) return kOtherKey;
  char text[16];
  std::snprintf(text, sizeof(text), "%04d", code);
  return text;
}

struct Counter {
  const char* name;
  int64_t value;
};

// Always the same eight counters in the same order. The text and HTML reports use the names as
// labels, CSV writes them into the name column, and JSON uses them as keys of "totals".
std::vector<Counter> Counters(const SetupLogSummary& summary, const Rows& rows, const ReportContext& context) {
  return {{"lines", summary.lines},
          {"setup_logs", summary.setup_logs},
          {"other_requests", summary.other_requests},
          {"malformed_lines", summary.malformed_lines},
          {"outside_dates", summary.outside_dates},
          {"unreadable_inputs", context.unreadable_inputs},
          {"repeated_failure_machines", rows.repeated_machines},
          {"untracked_machine_failures", summary.untracked_machine_failures}};
}

// ---- escaping --------------------------------------------------------------

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Escapes all five characters, so the result fits both element text and a double-quoted attribute
// such as the SVG's aria-label.
std::string HtmlText(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// A text cell of the CSV report. The values come from whoever sent a setup
// log; a spreadsheet would take a cell beginning with "=", "+", "-" or "@"
// for a formula and run it, so such a cell gets a leading "'" (shown as
// text). Numbers and codes are written without this function.
std::string CsvField(const std::string& value) {
  std::string text = value;
  // A leading "=", "+", "-" or "@" gets the apostrophe, so "-5" becomes "'-5" and "@x" becomes
  // "'@x".
  if (!text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@')) text = "'" + text;
  // Quoting is needed only when a comma, quote, CR or LF is present; otherwise the text goes out
  // bare.
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    // Each quote inside a quoted field is doubled, so a"b is written as "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Checks only the lead-byte classes and that enough 10xxxxxx continuation bytes follow. Lead bytes
// 0x80–0xC1 and 0xF5–0xFF fail at once.
bool IsUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t more;
    if (c < 0x80) {
      more = 0;
    } else if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
    } else {
      return false;
    }
    // The sequence must fit in what is left: at i = 0 in a 2-byte string, a 3-byte lead (more = 2)
    // fails because 2 <= 2.
    if (text.size() - i <= more) return false;
    for (size_t k = 1; k <= more; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += more + 1;
  }
  return true;
}

// Converts the whole input through iconv from CP949 to UTF-8. It returns an empty string on any
// failure, so the caller can tell failure from success.
std::string FromCodePage949(const std::string& bytes) {
  iconv_t converter = iconv_open("UTF-8", "CP949");
  // iconv_open reports an unknown conversion as (iconv_t)-1.
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::string();
  // Leaves room for three output bytes per input byte plus four. If iconv runs out of room, it
  // stops with input left and the check below returns empty.
  std::string out(bytes.size() * 3 + 4, '\0');
  // POSIX iconv takes the input as char**; it advances this pointer but not the bytes it points
  // at.
  char* in = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  char* to = &out[0];
  size_t out_left = out.size();
  size_t done = iconv(converter, &in, &in_left, &to, &out_left);
  iconv_close(converter);
  // Fails on a conversion error or on any unconverted rest. An empty input cannot reach here from
  // DisplayText, since the empty string passes IsUtf8.
  if (done == static_cast<size_t>(-1) || in_left != 0) return std::string();
  // Shrinks the buffer to what iconv actually wrote.
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace

// Valid UTF-8 is kept as it is. Otherwise the text is tried as CP949, and if that fails, each byte
// of 0x80 or above becomes "?".
std::string DisplayText(const std::string& bytes) {
  std::string text = bytes;
  if (!IsUtf8(text)) {
    std::string converted = FromCodePage949(text);
    if (!converted.empty()) {
      text = converted;
    } else {
      for (char& c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
      }
    }
  }
  // Runs after any conversion, so control characters and DEL become "?" whichever path the text
  // took, and no line breaks reach the reports.
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return text;
}

// ---- text --------------------------------------------------------------------

std::string WriteTextReport(const SetupLogSummary& summary, const ReportContext& context) {
  // Prints the counters, then results by code, then each module with its failures by code indented
  // below it. The OS and browser tables follow, then the shown machines.
  Rows rows = MakeRows(summary, context);
  std::ostringstream out;
  out << "Setup logs";
  // The time range line appears only when at least one setup log was counted.
  if (!summary.first_time.empty()) out << " from " << summary.first_time << " to " << summary.last_time;
  out << "\n";
  for (const Counter& counter : Counters(summary, rows, context)) {
    out << "  " << counter.name << ": " << counter.value << "\n";
  }
  out << "\nResults\n";
  for (const auto& result : rows.results) {
    out << "  " << CodeText(result.first) << "  " << result.second << "  " << SetupResultText(result.first) << "\n";
  }
  out << "\nModules (tried / succeeded / failed; failures by result code)\n";
  for (const TallyRow& row : rows.modules) {
    out << "  " << row.name << (row.version.empty() ? "" : " " + row.version) << ": " << row.tally->tried << " / "
        << row.tally->succeeded << " / " << row.tally->failed << "\n";
    for (const auto& failure : row.tally->failures) {
      out << "      " << CodeText(failure.first) << "  " << failure.second << "  " << SetupResultText(failure.first)
          << "\n";
    }
  }
  // The OS and browser sections share one layout, so they are written from this table.
  const struct {
    const char* title;
    const std::vector<TallyRow>* rows;
  } tables[] = {{"Failures by OS (failed / tried)", &rows.systems},
                {"Failures by browser (failed / tried)", &rows.browsers}};
  for (const auto& table : tables) {
    out << "\n" << table.title << "\n";
    for (const TallyRow& row : *table.rows) {
      out << "  " << row.name << ": " << row.tally->failed << " / " << row.tally->tried << "\n";
    }
  }
  out << "\nMachines with repeated failures (userSerial, Serial: failures, latest)\n";
  for (const MachineRow& row : rows.machines) {
    // The machine's serial is converted here. last_module may be empty, in which case ModuleLabel
    // shows "(setup info)".
    out << "  " << row.user_serial << ", " << DisplayText(row.machine->serial) << ": " << row.machine->failed
        << ", " << ModuleLabel(row.machine->last_module) << " " << CodeText(row.machine->last_code) << " at "
        << row.machine->last_time << "\n";
  }
  return out.str();
}

// ---- CSV ---------------------------------------------------------------------

std::string WriteCsvReport(const SetupLogSummary& summary, const ReportContext& context) {
  // The header has nine columns, and every row writes all nine, leaving unused ones empty. Totals
  // and results put their number in "count"; tallies fill tried/succeeded/failed. Machine rows put
  // the Serial in "version", last_code in "code", the module in "text" and failures in "failed",
  // and they carry no time.
  Rows rows = MakeRows(summary, context);
  std::ostringstream out;
  out << "section,name,version,code,text,tried,succeeded,failed,count\n";
  for (const Counter& counter : Counters(summary, rows, context)) {
    out << "total," << counter.name << ",,,,,,," << counter.value << "\n";
  }
  for (const auto& result : rows.results) {
    out << "result,,," << CodeText(result.first) << "," << CsvField(SetupResultText(result.first)) << ",,,,"
        << result.second << "\n";
  }
  for (const TallyRow& row : rows.modules) {
    out << "module," << CsvField(row.name) << "," << CsvField(row.version) << ",,," << row.tally->tried << ","
        << row.tally->succeeded << "," << row.tally->failed << ",\n";
    for (const auto& failure : row.tally->failures) {
      out << "module-failure," << CsvField(row.name) << "," << CsvField(row.version) << ","
          << CodeText(failure.first) << "," << CsvField(SetupResultText(failure.first)) << ",,,,"
          << failure.second << "\n";
    }
  }
  for (const TallyRow& row : rows.systems) {
    out << "os," << CsvField(row.name) << ",,,," << row.tally->tried << "," << row.tally->succeeded << ","
        << row.tally->failed << ",\n";
  }
  for (const TallyRow& row : rows.browsers) {
    out << "browser," << CsvField(row.name) << ",,,," << row.tally->tried << "," << row.tally->succeeded << ","
        << row.tally->failed << ",\n";
  }
  for (const MachineRow& row : rows.machines) {
    out << "machine," << CsvField(row.user_serial) << "," << CsvField(DisplayText(row.machine->serial)) << ","
        << CodeText(row.machine->last_code) << "," << CsvField(ModuleLabel(row.machine->last_module)) << ",,,"
        << row.machine->failed << ",\n";
  }
  return out.str();
}

// ---- JSON --------------------------------------------------------------------

namespace {

// Starts with a comma because it always follows the results array. With versions true, each object
// also gets a "version" key, which is only used for modules.
void JsonTallies(const char* key, const char* name_key, const std::vector<TallyRow>& rows, bool versions,
                 std::ostringstream* out) {
  *out << ",\n  " << JsonString(key) << ": [";
  for (size_t i = 0; i < rows.size(); ++i) {
    const TallyRow& row = rows[i];
    *out << (i == 0 ? "\n" : ",\n") << "    {" << JsonString(name_key) << ": " << JsonString(row.name);
    if (versions) *out << ", \"version\": " << JsonString(row.version);
    *out << ", \"tried\": " << row.tally->tried << ", \"succeeded\": " << row.tally->succeeded
         << ", \"failed\": " << row.tally->failed << ", \"failures\": [";
    bool first = true;
    for (const auto& failure : row.tally->failures) {
      *out << (first ? "" : ", ") << "{\"code\": " << JsonString(CodeText(failure.first))
           << ", \"text\": " << JsonString(SetupResultText(failure.first)) << ", \"count\": " << failure.second
           << "}";
      first = false;
    }
    *out << "]}";
  }
  *out << (rows.empty() ? "]" : "\n  ]");
}

}  // namespace

// Keys are written in a fixed order. since and until are the dates as the user typed them, and are
// empty strings when not given; first and last are empty when no setup log was counted.
std::string WriteJsonReport(const SetupLogSummary& summary, const ReportContext& context) {
  Rows rows = MakeRows(summary, context);
  std::ostringstream out;
  out << "{\n  \"inputs\": [";
  for (size_t i = 0; i < context.inputs.size(); ++i) {
    out << (i == 0 ? "" : ", ") << JsonString(DisplayText(context.inputs[i]));
  }
  out << "],\n  \"since\": " << JsonString(context.since) << ",\n  \"until\": " << JsonString(context.until)
      << ",\n  \"first\": " << JsonString(summary.first_time) << ",\n  \"last\": " << JsonString(summary.last_time)
      << ",\n  \"totals\": {";
  bool first = true;
  for (const Counter& counter : Counters(summary, rows, context)) {
    out << (first ? "" : ", ") << JsonString(counter.name) << ": " << counter.value;
    first = false;
  }
  out << "},\n  \"results\": [";
  for (size_t i = 0; i < rows.results.size(); ++i) {
    out << (i == 0 ? "\n" : ",\n") << "    {\"code\": " << JsonString(CodeText(rows.results[i].first))
        << ", \"text\": " << JsonString(SetupResultText(rows.results[i].first))
        << ", \"count\": " << rows.results[i].second << "}";
  }
  out << (rows.results.empty() ? "]" : "\n  ]");
  JsonTallies("modules", "module", rows.modules, true, &out);
  JsonTallies("systems", "os", rows.systems, false, &out);
  JsonTallies("browsers", "browser", rows.browsers, false, &out);
  out << ",\n  \"machines\": [";
  for (size_t i = 0; i < rows.machines.size(); ++i) {
    const MachineRow& row = rows.machines[i];
    out << (i == 0 ? "\n" : ",\n") << "    {\"user_serial\": " << JsonString(row.user_serial)
        << ", \"serial\": " << JsonString(DisplayText(row.machine->serial)) << ", \"failed\": " << row.machine->failed
        << ", \"last_module\": " << JsonString(ModuleLabel(row.machine->last_module))
        << ", \"last_code\": " << JsonString(CodeText(row.machine->last_code))
        << ", \"last_time\": " << JsonString(row.machine->last_time) << "}";
  }
  out << (rows.machines.empty() ? "]" : "\n  ]") << "\n}\n";
  return out.str();
}

// ---- HTML --------------------------------------------------------------------

namespace {

// One bar of a chart: its label text and the value that sets its length.
struct Bar {
  std::string label;
  int64_t value;
};

// A horizontal bar chart: one row per bar, the label left, the bar scaled
// to the largest value, the number after it.
void SvgBars(const std::string& title, const std::vector<Bar>& bars, std::ostringstream* out) {
  // An empty list writes no chart at all, not an empty SVG.
  if (bars.empty()) return;
  // Starting at 1 keeps the division below defined when every value is 0.
  int64_t largest = 1;
  for (const Bar& bar : bars) largest = std::max(largest, bar.value);
  const int row = 22;
  const int label_width = 260;
  const int bar_width = 360;
  const int height = static_cast<int>(bars.size()) * row + 10;
  *out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << label_width + bar_width + 80 << "\" height=\""
       << height << "\" role=\"img\" aria-label=\"" << HtmlText(title) << "\">\n";
  for (size_t i = 0; i < bars.size(); ++i) {
    const int y = static_cast<int>(i) * row + 5;
    // Lengths scale to the largest value: with value 3 and largest 12, width is 360 * 3 / 12 = 90.
    // The largest bar is 360 wide.
    const int width = static_cast<int>(bar_width * bars[i].value / largest);
    // Labels longer than 40 characters keep their first 37 and get "...", giving exactly 40.
    std::string label = bars[i].label.size() > 40 ? bars[i].label.substr(0, 37) + "..." : bars[i].label;
    *out << "<text x=\"" << label_width - 6 << "\" y=\"" << y + 15 << "\" text-anchor=\"end\">" << HtmlText(label)
         << "</text><rect x=\"" << label_width << "\" y=\"" << y + 2 << "\" width=\"" << width
         << "\" height=\"16\" fill=\"#c0392b\"/><text x=\"" << label_width + width + 6 << "\" y=\"" << y + 15
         << "\">" << bars[i].value << "</text>\n";
  }
  *out << "</svg>\n";
}

// The chart shows only rows with at least one failure, in the rows' sorted order. The table below
// it lists every row. id becomes the table's HTML id.
void HtmlTallyTable(const char* id, const char* title, const char* name_heading, const std::vector<TallyRow>& rows,
                    bool versions, std::ostringstream* out) {
  *out << "<h2>" << title << "</h2>\n";
  std::vector<Bar> bars;
  for (const TallyRow& row : rows) {
    if (row.tally->failed > 0) bars.push_back({row.name + (row.version.empty() ? "" : " " + row.version), row.tally->failed});
  }
  SvgBars(std::string(title) + ": failures", bars, out);
  *out << "<table id=\"" << id << "\">\n<tr><th>" << name_heading << "</th>"
       << (versions ? "<th>Version</th>" : "") << "<th>Tried</th><th>Succeeded</th><th>Failed</th>"
       << "<th>Failures by result code</th></tr>\n";
  for (const TallyRow& row : rows) {
    *out << "<tr><td>" << HtmlText(row.name) << "</td>";
    if (versions) *out << "<td>" << HtmlText(row.version) << "</td>";
    *out << "<td class=\"n\">" << row.tally->tried << "</td><td class=\"n\">" << row.tally->succeeded
         << "</td><td class=\"n\">" << row.tally->failed << "</td><td>";
    bool first = true;
    for (const auto& failure : row.tally->failures) {
      *out << (first ? "" : "; ") << CodeText(failure.first) << " " << HtmlText(SetupResultText(failure.first))
           << ": " << failure.second;
      first = false;
    }
    *out << "</td></tr>\n";
  }
  *out << "</table>\n";
}

}  // namespace

// One page with its style inline and charts as inline SVG, so nothing else needs to be fetched.
// Sections follow the text report's order.
std::string WriteHtmlReport(const SetupLogSummary& summary, const ReportContext& context) {
  Rows rows = MakeRows(summary, context);
  std::ostringstream out;
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
      << "<title>Corvale setup logs</title>\n<style>\n"
      << "body { font-family: sans-serif; margin: 2em; }\n"
      << "table { border-collapse: collapse; margin-bottom: 1.5em; }\n"
      << "th, td { border: 1px solid #bbb; padding: 0.2em 0.6em; text-align: left; }\n"
      << "td.n { text-align: right; }\nsvg { display: block; margin: 0.5em 0; font-size: 12px; }\n"
      << "</style>\n</head>\n<body>\n<h1>Corvale setup logs</h1>\n<p>";
  if (!summary.first_time.empty()) {
    out << "From " << HtmlText(summary.first_time) << " to " << HtmlText(summary.last_time) << ". ";
  }
  // The asked dates are shown as typed, with "(any)" for a side that was not given.
  if (!context.since.empty() || !context.until.empty()) {
    out << "Dates asked: " << HtmlText(context.since.empty() ? "(any)" : context.since) << " to "
        << HtmlText(context.until.empty() ? "(any)" : context.until) << ". ";
  }
  out << "Read from:";
  for (const std::string& input : context.inputs) out << " " << HtmlText(DisplayText(input));
  out << "</p>\n<h2>Totals</h2>\n<table id=\"totals\">\n";
  for (const Counter& counter : Counters(summary, rows, context)) {
    out << "<tr><th>" << counter.name << "</th><td class=\"n\">" << counter.value << "</td></tr>\n";
  }
  out << "</table>\n<h2>Results</h2>\n";
  std::vector<Bar> bars;
  for (const auto& result : rows.results) {
    // Code 0 is left out of this chart, so its bars cover only the other codes; the table below
    // still lists code 0.
    if (result.first != 0) bars.push_back({CodeText(result.first) + " " + SetupResultText(result.first), result.second});
  }
  SvgBars("Failures by result code", bars, &out);
  out << "<table id=\"results\">\n<tr><th>Code</th><th>Text</th><th>Count</th></tr>\n";
  for (const auto& result : rows.results) {
    out << "<tr><td>" << CodeText(result.first) << "</td><td>" << HtmlText(SetupResultText(result.first))
        << "</td><td class=\"n\">" << result.second << "</td></tr>\n";
  }
  out << "</table>\n";
  HtmlTallyTable("modules", "Modules", "Module", rows.modules, true, &out);
  HtmlTallyTable("systems", "Failures by OS", "OS", rows.systems, false, &out);
  HtmlTallyTable("browsers", "Failures by browser", "Browser", rows.browsers, false, &out);
  out << "<h2>Machines with repeated failures</h2>\n<table id=\"machines\">\n"
      << "<tr><th>userSerial</th><th>Serial</th><th>Failures</th><th>Latest module</th><th>Latest code</th>"
      << "<th>Latest time</th></tr>\n";
  for (const MachineRow& row : rows.machines) {
    out << "<tr><td>" << HtmlText(row.user_serial) << "</td><td>" << HtmlText(DisplayText(row.machine->serial))
        << "</td><td class=\"n\">" << row.machine->failed << "</td><td>"
        << HtmlText(ModuleLabel(row.machine->last_module)) << "</td><td>" << CodeText(row.machine->last_code)
        << "</td><td>" << HtmlText(row.machine->last_time) << "</td></tr>\n";
  }
  out << "</table>\n</body>\n</html>\n";
  return out.str();
}

}  // namespace corvale
