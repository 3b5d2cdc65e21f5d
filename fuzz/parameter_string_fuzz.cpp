// The install manager's command line is built by a web page: whatever its
// text, parsing gives a map of known long names and a status that agrees
// with the required values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "admin/parameter_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  corvale::ParameterMap map;
  int result = corvale::ParseParameterString(text, &map);
  if (result != map.ParseStatus()) std::abort();

  static const char* const kRequired[] = {"siteurl", "skellanurl", "browserver", "browserbit",
                                          "siteguid", "ocxversion", "regrandnum"};
  bool complete = true;
  for (const char* name : kRequired) {
    if (map.Get(name).empty()) complete = false;
  }
  if (complete != (result == corvale::kParametersComplete)) std::abort();
  if (result != corvale::kParametersComplete && result != corvale::kParametersIncomplete) std::abort();
  if (map.Get("regrandnum").empty() && map.RequestNumber() != -1) std::abort();
  for (const auto& value : map.Values()) {
    if (value.first.empty()) std::abort();
  }
  if (!map.Get("no such name").empty()) std::abort();

  // A second parse starts from nothing.
  corvale::ParseParameterString("", &map);
  if (!map.Values().empty() || map.RequestNumber() != -1) std::abort();
  return 0;
}
