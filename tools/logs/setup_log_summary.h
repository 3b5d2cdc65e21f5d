// What the setup logs of a site say, summed up while the access logs stream
// by: per module and version the installs tried, succeeded and failed by
// result code; failures by OS and by browser; machines that failed more than
// once. Memory grows with the number of distinct modules, systems, browsers
// and failing machines, never with the number of lines, and each of those
// tables has a cap past which further keys are counted under "(other)".
#ifndef CORVALE_TOOLS_LOGS_SETUP_LOG_SUMMARY_H
#define CORVALE_TOOLS_LOGS_SETUP_LOG_SUMMARY_H

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "admin/setup_log_query.h"

namespace corvale {

// Key under which a table counts what arrives once it is full, and the
// code under which result codes are counted past their cap.
extern const char kOtherKey[];  // "(other)"
const int kOtherCode = -2147483647 - 1;

struct SetupLogTally {
  int64_t tried = 0;
  int64_t succeeded = 0;  // result code 0
  int64_t failed = 0;     // any other code
  std::map<int, int64_t> failures;  // result code -> count
};

struct FailingMachine {
  int64_t failed = 0;
  std::string serial;       // "Serial": the machine's serial for the site
  std::string last_module;  // module name of its latest failure
  int last_code = 0;
  std::string last_time;
};

struct SetupLogSummaryLimits {
  size_t keys_per_table = 10000;
  size_t machines = 100000;
  size_t codes = 100;  // distinct result codes per table
};

class SetupLogSummary {
 public:
  explicit SetupLogSummary(const SetupLogSummaryLimits& limits = SetupLogSummaryLimits()) : limits_(limits) {}

  void AddReport(const std::string& time, const SetupLogQueryFields& fields);
  void AddMalformedLine() { ++malformed_lines; }
  void AddOtherRequest() { ++other_requests; }
  void AddOutsideDates() { ++outside_dates; }
  void AddLine() { ++lines; }

  int64_t lines = 0;
  int64_t setup_logs = 0;
  int64_t malformed_lines = 0;   // not a request line, or a setup log whose result code is not a number
  int64_t other_requests = 0;    // requests that are no setup log (packages, the setup info, ...)
  int64_t outside_dates = 0;     // setup logs left out by --since / --until
  int64_t untracked_machine_failures = 0;  // failures of machines beyond the machine cap
  std::string first_time;
  std::string last_time;

  std::map<int, int64_t> results;  // every result code -> count
  std::map<std::pair<std::string, std::string>, SetupLogTally> modules;  // (name, version)
  std::map<std::string, SetupLogTally> systems;   // osType
  std::map<std::string, SetupLogTally> browsers;  // browserType and major version
  std::map<std::string, FailingMachine> machines; // userSerial -> its failures

 private:
  SetupLogSummaryLimits limits_;
};

// The browser key of a report: type and major version ("chrome 120"),
// "(unknown)" when the type is empty.
std::string BrowserKey(const std::string& type, const std::string& version);

// The install manager's English text for a result code (its message
// table); "installed" for 0, empty for a code without a text.
std::string SetupResultText(int code);

}  // namespace corvale

#endif
