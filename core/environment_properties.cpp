/*
 * Holds a process-wide pointer to an installed property store and falls back to a private
 * map-backed store when none is installed, so CurrentEnvironmentProperties always returns some
 * store.
 */
#include "core/environment_properties.h"

#include <map>

namespace corvale {

const char kLocalOsName[] = "LOCAL_OS_NAME";
const char kLocalOsBit[] = "LOCAL_OS_BIT";
const char kLocalOsVersion[] = "LOCAL_OS_VERSION";
const char kLocalMsOsName[] = "LOCAL_MSOS_NAME";
const char kLocalMsOsDetailName[] = "LOCAL_MSOS_DETAILNAME";
const char kLocalVolumeInfo[] = "LOCAL_VOLUME_INFO";
const char kBrowserUserAgent[] = "BROWSERUSERAGENT";

namespace {

class OwnProperties : public EnvironmentProperties {
 public:
  std::string Get(const std::string& name) override {
    std::map<std::string, std::string>::const_iterator it = values_.find(name);
    return it == values_.end() ? std::string() : it->second;
  }
  // A repeated name overwrites the earlier value.
  void Set(const std::string& name, const std::string& value) override { values_[name] = value; }
  bool InBrowserSession() const override { return false; }

 private:
  std::map<std::string, std::string> values_;
};

OwnProperties& Own() {
  // Function-local static, built on first use, so the fallback exists whenever it is asked for.
  static OwnProperties own;
  return own;
}

// Not owned here; nullptr selects the fallback map.
EnvironmentProperties* g_installed = nullptr;

}  // namespace

void UseEnvironmentProperties(EnvironmentProperties* properties) { g_installed = properties; }

EnvironmentProperties& CurrentEnvironmentProperties() {
  if (g_installed != nullptr) return *g_installed;
  return Own();
}

}  // namespace corvale
