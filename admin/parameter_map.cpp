/*
 * Turns the command-line parameter string into the process-wide map: pieces are split, decoded,
 * their short keys translated through the option table, and the required long names checked
 * afterwards. Lookups go through Get, which never inserts, so readers on other threads see only
 * what the single parse wrote.
 */
#include "admin/parameter_map.h"

#include "admin/percent_decode.h"
#include "core/text_util.h"

namespace corvale {

namespace {

struct Option {
  const char* short_key;
  const char* long_name;
};

// Only the short keys are accepted on the command line; the long names are
// what the rest of the program asks for.
const Option kOptions[] = {
    {"su", "siteurl"},
    {"cu", "skellanurl"},
    {"au", "skellanadminurl"},
    {"bv", "browserver"},
    {"bb", "browserbit"},
    {"dm", "debugmode"},
    {"ui", "uitype"},
    {"md", "mode"},
    {"nu", "leftnavigateurl"},
    {"li", "toplargeimgurl"},
    {"si", "topsmallimgurl"},
    {"gu", "siteguid"},
    {"sn", "serial"},
    {"ocxv", "ocxversion"},
    {"uport", "udpport"},
    {"rrn", "regrandnum"},
    {"nui", "normaluiinit"},
    {"sui", "simpleuiinit"},
    {"nuiic", "normaluiinitinstallcheck"},
    {"nuiuc", "normaluiinituninstallcheck"},
    {"cuim", "skellanuimsg"},
    {"tiu", "titleimgurl"},
    {"idmi", "individmoduleinfo"},
    {"ec", "enccom"},
    {"hoha", "hoha"},
    {"clp", "skellanlogpath"},
    {"csp", "skellanserialpath"},
    {"cpp", "skellanpluginpath"},
    {"stch", "statuscheck"},
    {"cat", "completealert"},
    {"ias", "installappsel"},
};

const char* const kRequired[] = {"siteurl", "skellanurl", "browserver", "browserbit",
                                 "siteguid", "ocxversion", "regrandnum"};

// Linear search of the option table with an already lower-cased key; NULL for any key not listed,
// which the parser then drops.
const char* LongName(const std::string& short_key) {
  for (const Option& option : kOptions) {
    if (short_key == option.short_key) return option.long_name;
  }
  return NULL;
}

}  // namespace

const std::string& ParameterMap::Get(const std::string& name) const {
  static const std::string kEmpty;
  std::map<std::string, std::string>::const_iterator found = values_.find(name);
  return found == values_.end() ? kEmpty : found->second;
}

ParameterMap& Parameters() {
  // Function-local static, built on the first call.
  static ParameterMap map;
  return map;
}

int ParseParameterString(const std::string& text, ParameterMap* map) {
  // Reset first, so a repeated parse keeps nothing from an earlier one and reports incomplete
  // until every check passes.
  map->values_.clear();
  map->request_number_ = -1;
  map->parse_status_ = kParametersIncomplete;
  for (const std::string& piece : SplitText(text, "&")) {
    std::vector<std::string> parts = SplitText(piece, "=");
    if (parts.size() != 2) continue;
    std::string key, value;
    // Splitting happens before decoding, so an encoded %26 or %3D inside a value stays part of it.
    if (PercentDecode(parts[0], &key) != 0 || PercentDecode(parts[1], &value) != 0) continue;
    const char* name = LongName(ToLowerText(key));
    // Keys are case-folded, so "SU" and "su" both set siteurl; a later piece overwrites an earlier
    // one.
    if (name != NULL) map->values_[name] = value;
  }
  const std::string& number = map->Get("regrandnum");
  if (!number.empty()) map->request_number_ = AtoiText(number);
  for (const char* name : kRequired) {
    if (map->Get(name).empty()) return kParametersIncomplete;
  }
  map->parse_status_ = kParametersComplete;
  return kParametersComplete;
}

int ParseParameterString(const std::string& text) { return ParseParameterString(text, &Parameters()); }

}  // namespace corvale
