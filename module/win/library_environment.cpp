/*
 * Adapts the process-wide property store to the core's environment interface, so values read and
 * written by environment detection are the page's own properties.
 */
#include "module/win/library_environment.h"

#include "core/environment_properties.h"
#include "module/property_store.h"

namespace corvale {

namespace {

class PropertyStoreEnvironment : public EnvironmentProperties {
 public:
  std::string Get(const std::string& name) override { return PropertyStore::Instance().Get(name); }
  void Set(const std::string& name, const std::string& value) override {
    PropertyStore::Instance().Set(name, value);
  }
  bool InBrowserSession() const override { return true; }
};

}  // namespace

void UseLibraryEnvironment() {
  // Static, so the registered pointer stays valid for the life of the process.
  static PropertyStoreEnvironment environment;
  UseEnvironmentProperties(&environment);
}

}  // namespace corvale
