#include "admin/setup_log_query.h"

#include <cstdio>
#include <new>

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
    query->swap(text);
  } catch (const std::bad_alloc&) {
    return 1;
  }
  return 0;
}

std::string MakeSetupLogUrl(const std::string& base, const std::string& path, const std::string& query) {
  // The path comes from the site's own parameters, like the serial lookup's,
  // so a path that is a whole URL is taken as the site meant it.
  return JoinServerUrl(base, path, true) + "?" + query;
}

}  // namespace corvale
