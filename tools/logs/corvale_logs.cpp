// corvale-logs: reads the setup-log requests the install managers sent to a
// site's log server out of the web server's access logs (plain or gzip),
// decodes each query as the client wrote it, and prints what they say: per
// module and version the installs tried, succeeded and failed by result
// code, failures by OS and browser, machines that keep failing.
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "admin/setup_log_query.h"
#include "tools/logs/access_log_line.h"
#include "tools/logs/setup_log_report.h"
#include "tools/logs/setup_log_summary.h"

namespace {

const char kUsage[] =
    "Usage:\n"
    "  corvale-logs [--format text|csv|json|html] [--since DATE] [--until DATE]\n"
    "               [--path PATH] [--machines N] [--output FILE] [LOG-FILE...]\n"
    "  corvale-logs --help\n"
    "\n"
    "Reads web-server access logs (\"-\" or none: standard input; files ending\n"
    "in anything, gzip-compressed or not) in either of two layouts, told apart\n"
    "line by line:\n"
    "  the operator guide's:  log_format corvale_setup\n"
    "                         '$time_iso8601 $remote_addr \"$request_uri\" $status';\n"
    "  nginx's combined:      $remote_addr - $remote_user [$time_local] \"$request\"\n"
    "                         $status $body_bytes_sent \"$http_referer\" \"$http_user_agent\"\n"
    "Every request whose query is a setup log (userSerial=...&...&resultCode=...)\n"
    "is counted; other requests are counted as such, and lines that are no\n"
    "request, or setup logs whose result code is not a number, are counted as\n"
    "malformed and skipped.\n"
    "\n"
    "  --format F     text (default), csv, json, or html: one self-contained page\n"
    "                 with bar charts (no script, no external file).\n"
    "  --since DATE   leave out setup logs before DATE; --until DATE: after DATE.\n"
    "                 DATE is YYYY-MM-DD (the whole day) or YYYY-MM-DDTHH:MM:SS,\n"
    "                 compared with the times as the log writes them (the\n"
    "                 server's local time).\n"
    "  --path PATH    count only requests to PATH (the log path, e.g. /setuplog).\n"
    "  --machines N   list at most N machines with repeated failures (50).\n"
    "  --output FILE  write the report to FILE instead of standard output.\n"
    "\n"
    "Exit status: 0 done; 1 bad command line; 2 a file could not be read to\n"
    "its end (a truncated .gz included; the report still covers what was read)\n"
    "or the report could not be written.\n";

enum ExitCode { kExitOk = 0, kExitUsage = 1, kExitFile = 2 };

// Lines longer than this are no request line of ours: they are skipped
// without being kept, so one endless line cannot fill the memory.
const size_t kMaxLine = 64 * 1024;
const unsigned kChunk = 256 * 1024;

struct Options {
  std::string format = "text";
  std::string since;
  std::string until;
  std::string since_bound;
  std::string until_bound;
  std::string path;
  std::string output;
  size_t machines = 50;
  std::vector<std::string> inputs;
  bool help = false;
};

std::string ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      options->help = true;
    } else if (arg == "--format" || arg == "--since" || arg == "--until" || arg == "--path" ||
               arg == "--machines" || arg == "--output") {
      if (i + 1 >= argc) return arg + " needs a value";
      std::string value = argv[++i];
      if (arg == "--format") options->format = value;
      if (arg == "--since") options->since = value;
      if (arg == "--until") options->until = value;
      if (arg == "--path") options->path = value;
      if (arg == "--output") options->output = value;
      if (arg == "--machines") {
        char* end = nullptr;
        long n = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || n < 0 || n > 1000000) return "--machines needs a number";
        options->machines = static_cast<size_t>(n);
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return "unknown option " + arg;
    } else {
      options->inputs.push_back(arg);
    }
  }
  if (options->format != "text" && options->format != "csv" && options->format != "json" &&
      options->format != "html") {
    return "--format is text, csv, json or html";
  }
  if (!options->since.empty()) {
    options->since_bound = corvale::DateBound(options->since, false);
    if (options->since_bound.empty()) return "--since needs YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS";
  }
  if (!options->until.empty()) {
    options->until_bound = corvale::DateBound(options->until, true);
    if (options->until_bound.empty()) return "--until needs YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS";
  }
  if (options->inputs.empty()) options->inputs.push_back("-");
  return std::string();
}

class LineCounter {
 public:
  LineCounter(const Options& options, corvale::SetupLogSummary* summary) : options_(options), summary_(summary) {}

  void Line(const std::string& line) {
    summary_->AddLine();
    corvale::AccessLogRequest request;
    if (!corvale::ParseAccessLogLine(line, &request)) {
      summary_->AddMalformedLine();
      return;
    }
    if (!options_.path.empty() && corvale::RequestPath(request.target) != options_.path) {
      summary_->AddOtherRequest();
      return;
    }
    corvale::SetupLogQueryFields fields;
    int result = corvale::ParseSetupLogQuery(corvale::RequestQuery(request.target), &fields);
    if (result == corvale::kSetupLogQueryNotSetupLog) {
      summary_->AddOtherRequest();
      return;
    }
    if (result != corvale::kSetupLogQueryOk) {
      summary_->AddMalformedLine();
      return;
    }
    if ((!options_.since_bound.empty() && request.time < options_.since_bound) ||
        (!options_.until_bound.empty() && request.time > options_.until_bound)) {
      summary_->AddOutsideDates();
      return;
    }
    summary_->AddReport(request.time, fields);
  }

  void OverlongLine() {
    summary_->AddLine();
    summary_->AddMalformedLine();
  }

 private:
  const Options& options_;
  corvale::SetupLogSummary* summary_;
};

// Reads one input to its end, line by line; false when it could not be
// opened or a read failed (what came before still counts).
bool ReadInput(const std::string& name, LineCounter* counter) {
  gzFile file = name == "-" ? gzdopen(dup(0), "rb") : gzopen(name.c_str(), "rb");
  if (file == nullptr) {
    std::cerr << "corvale-logs: cannot open " << name << "\n";
    return false;
  }
  gzbuffer(file, kChunk);
  std::vector<char> chunk(kChunk);
  std::string line;
  bool overlong = false;
  bool ok = true;
  for (;;) {
    int got = gzread(file, chunk.data(), kChunk);
    if (got < 0) {
      int code = 0;
      const char* message = gzerror(file, &code);
      std::cerr << "corvale-logs: " << name << ": " << (message != nullptr ? message : "read error") << "\n";
      ok = false;
      break;
    }
    if (got == 0) {
      // At the end zlib tells a compressed stream cut short (Z_BUF_ERROR)
      // apart from a complete one (Z_OK).
      int code = Z_OK;
      const char* message = gzerror(file, &code);
      if (code != Z_OK) {
        std::cerr << "corvale-logs: " << name << ": " << (message != nullptr ? message : "read error") << "\n";
        ok = false;
      }
      break;
    }
    const char* p = chunk.data();
    const char* end = p + got;
    while (p < end) {
      const char* newline = static_cast<const char*>(std::memchr(p, '\n', end - p));
      const char* stop = newline != nullptr ? newline : end;
      if (!overlong) {
        if (line.size() + (stop - p) > kMaxLine) {
          overlong = true;
          line.clear();
        } else {
          line.append(p, stop);
        }
      }
      if (newline == nullptr) break;
      if (overlong) {
        counter->OverlongLine();
      } else {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        counter->Line(line);
      }
      line.clear();
      overlong = false;
      p = newline + 1;
    }
  }
  // A last line without its line break (a log still being written, or cut).
  if (overlong) {
    counter->OverlongLine();
  } else if (!line.empty()) {
    if (line.back() == '\r') line.pop_back();
    counter->Line(line);
  }
  gzclose(file);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string problem = ParseOptions(argc, argv, &options);
  if (options.help) {
    std::cout << kUsage;
    return kExitOk;
  }
  if (!problem.empty()) {
    std::cerr << "corvale-logs: " << problem << " (see corvale-logs --help)\n";
    return kExitUsage;
  }
  corvale::SetupLogSummary summary;
  LineCounter counter(options, &summary);
  corvale::ReportContext context;
  context.inputs = options.inputs;
  context.since = options.since;
  context.until = options.until;
  context.machines_shown = options.machines;
  for (const std::string& input : options.inputs) {
    if (!ReadInput(input, &counter)) ++context.unreadable_inputs;
  }
  std::string report;
  if (options.format == "csv") {
    report = corvale::WriteCsvReport(summary, context);
  } else if (options.format == "json") {
    report = corvale::WriteJsonReport(summary, context);
  } else if (options.format == "html") {
    report = corvale::WriteHtmlReport(summary, context);
  } else {
    report = corvale::WriteTextReport(summary, context);
  }
  bool written;
  if (options.output.empty()) {
    std::cout << report;
    std::cout.flush();
    written = static_cast<bool>(std::cout);
  } else {
    std::ofstream out(options.output.c_str(), std::ios::binary | std::ios::trunc);
    out << report;
    out.close();
    written = static_cast<bool>(out);
  }
  if (!written) {
    std::cerr << "corvale-logs: cannot write the report\n";
    return kExitFile;
  }
  return context.unreadable_inputs > 0 ? kExitFile : kExitOk;
}
