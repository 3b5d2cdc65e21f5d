// The summary of the setup logs written out for the site operator: plain
// text, CSV, JSON, or one self-contained HTML page with inline SVG bar
// charts (no script, no external file). All four carry the same numbers.
#ifndef CORVALE_TOOLS_LOGS_SETUP_LOG_REPORT_H
#define CORVALE_TOOLS_LOGS_SETUP_LOG_REPORT_H

#include <string>
#include <vector>

#include "tools/logs/setup_log_summary.h"

namespace corvale {

struct ReportContext {
  std::vector<std::string> inputs;  // the files read, as named
  std::string since;                // the bounds as given, or empty
  std::string until;
  int64_t unreadable_inputs = 0;    // files that could not be opened or ended in a read error
  size_t machines_shown = 50;       // rows of the repeated-failures table
};

std::string WriteTextReport(const SetupLogSummary& summary, const ReportContext& context);
std::string WriteCsvReport(const SetupLogSummary& summary, const ReportContext& context);
std::string WriteJsonReport(const SetupLogSummary& summary, const ReportContext& context);
std::string WriteHtmlReport(const SetupLogSummary& summary, const ReportContext& context);

// A value from a setup log as UTF-8 for the report: UTF-8 as it is, else
// read as code page 949 (what Korean clients send), else every byte that
// is not ASCII becomes "?". Control characters become "?" too.
std::string DisplayText(const std::string& bytes);

}  // namespace corvale

#endif
