// A setup-log request's query comes from whoever sends one to the site's
// log server: whatever its text, decoding gives a result code, and a query
// that decodes is written back by the client's own encoder into one that
// decodes to the same fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "admin/setup_log_query.h"

namespace {

bool SameFields(const corvale::SetupLogQueryFields& a, const corvale::SetupLogQueryFields& b) {
  return a.user_serial == b.user_serial && a.browser_type == b.browser_type &&
         a.browser_version == b.browser_version && a.user_agent == b.user_agent && a.os_type == b.os_type &&
         a.os_type_detail == b.os_type_detail && a.product_version == b.product_version &&
         a.site_url == b.site_url && a.module_name == b.module_name && a.module_version == b.module_version &&
         a.result_code == b.result_code && a.serial == b.serial;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string query(reinterpret_cast<const char*>(data), size);
  corvale::SetupLogQueryFields fields;
  int result = corvale::ParseSetupLogQuery(query, &fields);
  if (result < corvale::kSetupLogQueryOk || result > corvale::kSetupLogQueryNoMemory) std::abort();
  if (result != corvale::kSetupLogQueryOk) return 0;
  std::string again;
  if (corvale::BuildSetupLogQuery(fields, &again) != 0) std::abort();
  corvale::SetupLogQueryFields reread;
  if (corvale::ParseSetupLogQuery(again, &reread) != corvale::kSetupLogQueryOk) std::abort();
  if (!SameFields(fields, reread)) std::abort();
  return 0;
}
