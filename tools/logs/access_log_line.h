// One request line of a web server's access log, in either of the two
// layouts corvale-logs reads: nginx's "combined" format and the operator
// guide's own setup-log format.
#ifndef CORVALE_TOOLS_LOGS_ACCESS_LOG_LINE_H
#define CORVALE_TOOLS_LOGS_ACCESS_LOG_LINE_H

#include <string>

namespace corvale {

// combined:  $remote_addr - $remote_user [$time_local] "$request" $status
//            $body_bytes_sent "$http_referer" "$http_user_agent"
// guide's:   $time_iso8601 $remote_addr "$request_uri" $status
struct AccessLogRequest {
  std::string time;    // "YYYY-MM-DDTHH:MM:SS", the server's local time as logged
  std::string target;  // the request URI: path and query, nginx's \xHH escapes undone
  int status = 0;      // the HTTP status the server answered
};

// True when the line is a request in one of the two layouts with a time
// that names a real date, a request URI that begins with "/" and a
// three-digit status. The line carries no line break.
bool ParseAccessLogLine(const std::string& line, AccessLogRequest* request);

// The query of a request URI: the text after the first "?", without a
// fragment; empty when there is none.
std::string RequestQuery(const std::string& target);

// The path of a request URI, without its query.
std::string RequestPath(const std::string& target);

// "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM:SS" (a blank for the "T" too) as a
// bound of the date filter: the earliest time it admits with `upper`
// false, the latest with `upper` true, in the form of AccessLogRequest's
// time. Empty when the text is no such date.
std::string DateBound(const std::string& text, bool upper);

}  // namespace corvale

#endif
