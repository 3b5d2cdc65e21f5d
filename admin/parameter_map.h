// The install manager's parameters: the short keys of its command line
// stored under their long names, filled once at start-up and only read
// afterwards (also from worker threads, hence no insertion on lookup).
#ifndef CORVALE_ADMIN_PARAMETER_MAP_H
#define CORVALE_ADMIN_PARAMETER_MAP_H

#include <map>
#include <string>

namespace corvale {

enum ParseResult {
  kParametersComplete = 0,
  kParametersIncomplete = -2,  // a required parameter is missing or empty
};

class ParameterMap {
 public:
  // Empty text for a name that was never set.
  const std::string& Get(const std::string& name) const;
  const std::map<std::string, std::string>& Values() const { return values_; }
  // The last parse's result (kParametersIncomplete before any parse).
  int ParseStatus() const { return parse_status_; }
  // "regrandnum" as a number whenever one was given, also when other
  // parameters are missing: the library waits under that number and must
  // learn of the failure. -1 when none was given.
  int RequestNumber() const { return request_number_; }

 private:
  friend int ParseParameterString(const std::string& text, ParameterMap* map);
  std::map<std::string, std::string> values_;
  int parse_status_ = kParametersIncomplete;
  int request_number_ = -1;
};

// The process-wide map of the install manager.
ParameterMap& Parameters();

// Splits at "&" and "=", decodes, maps short keys (case-folded) to long
// names; pieces that are not exactly key=value and unknown keys are
// ignored, a repeated key keeps its last value. Returns kParametersComplete
// when "siteurl", "skellanurl", "browserver", "browserbit", "siteguid",
// "ocxversion" and "regrandnum" are all non-empty, else kParametersIncomplete.
int ParseParameterString(const std::string& text, ParameterMap* map);
int ParseParameterString(const std::string& text);  // into Parameters()

}  // namespace corvale

#endif
