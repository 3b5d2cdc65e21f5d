// The query of a setup-log request: the run's facts and one result, each
// value percent-encoded, in the fixed order the log server parses.
#ifndef CORVALE_ADMIN_SETUP_LOG_QUERY_H
#define CORVALE_ADMIN_SETUP_LOG_QUERY_H

#include <string>

namespace corvale {

// Narrow texts in the ANSI code page, as they go on the wire.
struct SetupLogQueryFields {
  std::string user_serial;      // "userSerial"
  std::string browser_type;     // "browserType"
  std::string browser_version;  // "browserVer"
  std::string user_agent;       // "userAgent"
  std::string os_type;          // "osType"
  std::string os_type_detail;   // "osTypeDetail"
  std::string product_version;  // "cwVer"
  std::string site_url;         // "cwURL"
  std::string module_name;      // "moduleName"
  std::string module_version;   // "moduleVer"
  int result_code = 0;          // "resultCode", four digits with leading zeros
  std::string serial;           // "Serial"
};

// userSerial=..&browserType=..&browserVer=..&userAgent=..&osType=..
// &osTypeDetail=..&cwVer=..&cwURL=..&moduleName=..&moduleVer=..
// &resultCode=%04d&Serial=.. ; 0 ok, 1 allocation failed.
int BuildSetupLogQuery(const SetupLogQueryFields& fields, std::string* query);

// The other way round, as the site's log server reads a request: the query
// (the text after "?") split at "&", each value percent-decoded ("+" stays
// "+", a "%" without two hexadecimal digits stays as it is). Fields may come
// in any order; a field named twice keeps its first value, unknown names are
// skipped. "resultCode" must be an integer as "%04d" writes it.
enum SetupLogQueryParse {
  kSetupLogQueryOk = 0,
  kSetupLogQueryNotSetupLog = 1,  // no "userSerial" or no "resultCode" field
  kSetupLogQueryBadCode = 2,      // "resultCode" is not an integer
  kSetupLogQueryNoMemory = 3,
};
int ParseSetupLogQuery(const std::string& query, SetupLogQueryFields* fields);

// The log path made absolute against the log server's base (a path that is
// itself a URL is taken as it is), then "?" and the query.
std::string MakeSetupLogUrl(const std::string& base, const std::string& path, const std::string& query);

}  // namespace corvale

#endif
