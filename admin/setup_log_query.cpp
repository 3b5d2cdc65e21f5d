/*
 * Writes a setup-log query from the run's fields, reads one back into the same struct, and joins
 * the log URL. Building appends fixed name prefixes and encoded values; parsing matches names
 * against a parallel table and decodes. Each function fills a local copy and hands it over only
 * when complete, so the caller's output never holds half a result.
 */
#include "admin/setup_log_query.h"

#include <cstdio>
#include <new>

#include "admin/percent_decode.h"
#include "core/http_url.h"
#include "core/url_encode.h"

namespace corvale {

namespace {

int AppendField(const char* name, const std::string& value, std::string* query) {
  std::string encoded;
  if (UrlEncode(value.data(), value.size(), &encoded) != 0) return 1;
  query->append(name);
  query->append(encoded);
  return 0;
}

}  // namespace

int BuildSetupLogQuery(const SetupLogQueryFields& fields, std::string* query) {
  char code[16];  // "%04d" of any int, sign included
  // 7 becomes "0007", -5 becomes "-005"; wider numbers keep all their digits.
  std::snprintf(code, sizeof(code), "%04d", fields.result_code);
  const struct {
    const char* name;
    const std::string* value;
  } kFields[] = {
      {"userSerial=", &fields.user_serial},
      {"&browserType=", &fields.browser_type},
      {"&browserVer=", &fields.browser_version},
      {"&userAgent=", &fields.user_agent},
      {"&osType=", &fields.os_type},
      {"&osTypeDetail=", &fields.os_type_detail},
      {"&cwVer=", &fields.product_version},
      {"&cwURL=", &fields.site_url},
      {"&moduleName=", &fields.module_name},
      {"&moduleVer=", &fields.module_version},
      {"&resultCode=", nullptr},  // the code as "%04d", not encoded
      {"&Serial=", &fields.serial},
  };
  try {
    std::string text;
    for (const auto& field : kFields) {
      if (field.value == nullptr) {
        text.append(field.name);
        text.append(code);
      } else if (AppendField(field.name, *field.value, &text) != 0) {
        return 1;
      }
    }
    // The swap publishes the text only after every field succeeded; on failure *query is
    // untouched.
    query->swap(text);
  } catch (const std::bad_alloc&) {
    return 1;
  }
  return 0;
}

namespace {

// "%04d" of an int: an optional "-" and one or more digits, within range.
bool ReadResultCode(const std::string& text, int* code) {
  std::string::size_type i = 0;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  // At most ten digits keeps the accumulation within long long; "-2147483648" has exactly ten.
  if (i == text.size() || text.size() - i > 10) return false;
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  if (negative) value = -value;
  // Ten digits can still exceed int, e.g. 9999999999, so the range is checked separately.
  if (value < -2147483647LL - 1 || value > 2147483647LL) return false;
  *code = static_cast<int>(value);
  return true;
}

}  // namespace

int ParseSetupLogQuery(const std::string& query, SetupLogQueryFields* fields) {
  *fields = SetupLogQueryFields();
  try {
    SetupLogQueryFields read;
    // Parallel to kNames below; the null entry at index 10 routes resultCode into code_text for
    // later conversion.
    std::string* const kTargets[] = {
        &read.user_serial, &read.browser_type,    &read.browser_version, &read.user_agent,
        &read.os_type,     &read.os_type_detail,  &read.product_version, &read.site_url,
        &read.module_name, &read.module_version,  nullptr,               &read.serial,
    };
    static const char* const kNames[] = {
        "userSerial", "browserType", "browserVer", "userAgent",  "osType",     "osTypeDetail",
        "cwVer",      "cwURL",       "moduleName", "moduleVer",  "resultCode", "Serial",
    };
    const int kCount = static_cast<int>(sizeof(kNames) / sizeof(kNames[0]));
    bool seen[kCount] = {};
    std::string code_text;
    std::string::size_type start = 0;
    // The <= also covers a query that is empty or ends in "&": the last, empty piece is visited
    // once and skipped.
    while (start <= query.size()) {
      std::string::size_type end = query.find('&', start);
      if (end == std::string::npos) end = query.size();
      // The first "=" ends the name, later ones belong to the value; a piece with no "=" before
      // the next "&" is ignored.
      std::string::size_type equals = query.find('=', start);
      if (equals != std::string::npos && equals < end) {
        const std::string name = query.substr(start, equals - start);
        for (int i = 0; i < kCount; ++i) {
          // Exact, case-sensitive match; seen[] makes a repeated name fall through, keeping the
          // first value.
          if (seen[i] || name != kNames[i]) continue;
          seen[i] = true;
          std::string value;
          if (PercentDecode(query.substr(equals + 1, end - equals - 1), &value) != 0) return kSetupLogQueryNoMemory;
          if (kTargets[i] != nullptr) {
            kTargets[i]->swap(value);
          } else {
            code_text.swap(value);
          }
          break;
        }
      }
      start = end + 1;
    }
    const int kUserSerial = 0;
    const int kResultCode = 10;
    // Indices into kNames: userSerial and resultCode must both be present, in any order.
    if (!seen[kUserSerial] || !seen[kResultCode]) return kSetupLogQueryNotSetupLog;
    if (!ReadResultCode(code_text, &read.result_code)) return kSetupLogQueryBadCode;
    *fields = read;
  } catch (const std::bad_alloc&) {
    return kSetupLogQueryNoMemory;
  }
  return kSetupLogQueryOk;
}

std::string MakeSetupLogUrl(const std::string& base, const std::string& path, const std::string& query) {
  // The path comes from the site's own parameters, like the serial lookup's,
  // so a path that is a whole URL is taken as the site meant it.
  return JoinServerUrl(base, path, true) + "?" + query;
}

}  // namespace corvale
