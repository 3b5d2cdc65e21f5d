/*
 * Parses one web-server access-log line into an AccessLogRequest holding a normalised time, the
 * request target and the status. ParseAccessLogLine picks one of two layouts from the line's first
 * characters. It then reads the pieces from left to right: a time reader first, then ReadQuoted
 * for the quoted field, then ReadStatus. Any failure, or a target not starting with '/', resets
 * the request and returns false. RequestQuery and RequestPath split a target, and DateBound turns
 * user-typed bounds into the same "YYYY-MM-DDTHH:MM:SS" text that FormatTime gives parsed times.
 */
#include "tools/logs/access_log_line.h"

#include <cstdio>

#include "core/hex_digest.h"

namespace corvale {

namespace {

// Reads exactly `count` decimal digits; a span past the end or any non-digit fails and leaves
// `value` unchanged. For example, "0735" gives 735.
bool Digits(const std::string& text, std::string::size_type at, std::string::size_type count, int* value) {
  if (at + count > text.size()) return false;
  int n = 0;
  for (std::string::size_type i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    n = n * 10 + (text[i] - '0');
  }
  *value = n;
  return true;
}

// Only ranges are checked, not days per month, so day 31 passes for any month. No lower bounds on
// hour, minute or second are needed because Digits never yields a negative.
bool ValidTime(int year, int month, int day, int hour, int minute, int second) {
  return year >= 1970 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour <= 23 &&
         minute <= 59 && second <= 60;
}

std::string FormatTime(int year, int month, int day, int hour, int minute, int second) {
  char text[32];
  std::snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute, second);
  return text;
}

// "YYYY-MM-DDTHH:MM:SS" at the start of `text` (a blank may stand for the T).
bool ReadIsoTime(const std::string& text, std::string* time) {
  int year, month, day, hour, minute, second;
  // Digits bounds-checks itself, so reading the year before the size test is fine. The size test
  // still precedes the direct indexing at 4, 7, 10, 13 and 16.
  if (!Digits(text, 0, 4, &year) || text.size() < 19 || text[4] != '-' || !Digits(text, 5, 2, &month) ||
      text[7] != '-' || !Digits(text, 8, 2, &day) || (text[10] != 'T' && text[10] != ' ') ||
      !Digits(text, 11, 2, &hour) || text[13] != ':' || !Digits(text, 14, 2, &minute) || text[16] != ':' ||
      !Digits(text, 17, 2, &second) || !ValidTime(year, month, day, hour, minute, second)) {
    return false;
  }
  *time = FormatTime(year, month, day, hour, minute, second);
  return true;
}

// "DD/Mon/YYYY:HH:MM:SS" at the start of `text` ($time_local without its zone).
bool ReadLocalTime(const std::string& text, std::string* time) {
  // Month m's abbreviation sits at offset 3*m; the match is case-sensitive.
  static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  int day, year, hour, minute, second;
  if (text.size() < 20 || !Digits(text, 0, 2, &day) || text[2] != '/' || text[6] != '/' ||
      !Digits(text, 7, 4, &year) || text[11] != ':' || !Digits(text, 12, 2, &hour) || text[14] != ':' ||
      !Digits(text, 15, 2, &minute) || text[17] != ':' || !Digits(text, 18, 2, &second)) {
    return false;
  }
  // An unrecognised month name leaves month at 0, which ValidTime then rejects.
  int month = 0;
  for (int m = 0; m < 12; ++m) {
    if (text.compare(3, 3, kMonths + 3 * m, 3) == 0) month = m + 1;
  }
  if (!ValidTime(year, month, day, hour, minute, second)) return false;
  *time = FormatTime(year, month, day, hour, minute, second);
  return true;
}

// The quoted field that starts at `at` (on its opening quote); nginx writes
// a quote inside as \x22, so the next quote closes it. `end` receives the
// position after the closing quote.
bool ReadQuoted(const std::string& line, std::string::size_type at, std::string* field,
                std::string::size_type* end) {
  if (at >= line.size() || line[at] != '"') return false;
  std::string::size_type close = line.find('"', at + 1);
  if (close == std::string::npos) return false;
  const std::string raw = line.substr(at + 1, close - at - 1);
  field->clear();
  for (std::string::size_type i = 0; i < raw.size(); ++i) {
    // Decodes \xHH only when both hex digits lie inside the field, so "\x22" becomes a quote. A
    // backslash not followed by two valid hex digits is kept as it is.
    if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x') {
      int high = HexDigitValue(raw[i + 2]);
      int low = HexDigitValue(raw[i + 3]);
      if (high >= 0 && low >= 0) {
        field->push_back(static_cast<char>(high * 16 + low));
        i += 3;
        continue;
      }
    }
    field->push_back(raw[i]);
  }
  *end = close + 1;
  return true;
}

// A three-digit status after one blank at `at`, followed by a blank or the
// end of the line.
bool ReadStatus(const std::string& line, std::string::size_type at, int* status) {
  if (at >= line.size() || line[at] != ' ') return false;
  int value;
  // A value below 100 rejects forms with a leading zero such as "099".
  if (!Digits(line, at + 1, 3, &value) || value < 100) return false;
  std::string::size_type after = at + 4;
  // The blank-or-end check makes "2000" fail instead of reading "200".
  if (after < line.size() && line[after] != ' ') return false;
  *status = value;
  return true;
}

bool ReadCombined(const std::string& line, AccessLogRequest* request) {
  std::string::size_type open = line.find(" [");
  if (open == std::string::npos) return false;
  std::string::size_type close = line.find("] \"", open);
  if (close == std::string::npos) return false;
  // Anything after the first 20 characters, such as the zone, is ignored by ReadLocalTime.
  if (!ReadLocalTime(line.substr(open + 2, close - open - 2), &request->time)) return false;
  std::string field;
  std::string::size_type end;
  if (!ReadQuoted(line, close + 2, &field, &end)) return false;
  // "METHOD URI PROTOCOL"
  std::string::size_type first = field.find(' ');
  if (first == std::string::npos) return false;
  std::string::size_type last = field.rfind(' ');
  // The target lies between the first and last blanks. With a single blank, everything after it is
  // taken, so "GET /a" gives "/a".
  request->target = last > first ? field.substr(first + 1, last - first - 1) : field.substr(first + 1);
  return ReadStatus(line, end, &request->status);
}

bool ReadGuideFormat(const std::string& line, AccessLogRequest* request) {
  if (!ReadIsoTime(line, &request->time)) return false;
  // The search starts after the 19-character time.
  std::string::size_type quote = line.find(" \"", 19);
  if (quote == std::string::npos) return false;
  std::string::size_type end;
  if (!ReadQuoted(line, quote + 1, &request->target, &end)) return false;
  return ReadStatus(line, end, &request->status);
}

}  // namespace

bool ParseAccessLogLine(const std::string& line, AccessLogRequest* request) {
  *request = AccessLogRequest();
  // A leading digit with '-' at index 4 looks like an ISO year, so the guide layout is tried.
  // Otherwise the combined layout is tried.
  bool read = !line.empty() && line[0] >= '0' && line[0] <= '9' && line.size() > 10 && line[4] == '-'
                  ? ReadGuideFormat(line, request)
                  : ReadCombined(line, request);
  // Requiring a leading '/' rejects "-" and absolute-URL targets.
  if (!read || request->target.empty() || request->target[0] != '/') {
    *request = AccessLogRequest();
    return false;
  }
  return true;
}

std::string RequestQuery(const std::string& target) {
  std::string::size_type mark = target.find('?');
  if (mark == std::string::npos) return std::string();
  // Any fragment is dropped, so "/a?x=1#f" gives "x=1".
  std::string::size_type fragment = target.find('#', mark);
  return target.substr(mark + 1, fragment == std::string::npos ? std::string::npos : fragment - mark - 1);
}

// Without a '?', find returns npos and the whole target is kept.
std::string RequestPath(const std::string& target) { return target.substr(0, target.find('?')); }

std::string DateBound(const std::string& text, bool upper) {
  std::string time;
  // A bare 10-character date becomes the start of that day, or its last second for an upper bound.
  // Any other length must be exactly 19 characters.
  if (text.size() == 10) {
    if (!ReadIsoTime(text + (upper ? "T23:59:59" : "T00:00:00"), &time)) return std::string();
    return time;
  }
  if (text.size() != 19 || !ReadIsoTime(text, &time)) return std::string();
  return time;
}

}  // namespace corvale
