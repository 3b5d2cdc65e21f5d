// The library's process-wide property store: name → value, both narrow
// texts, compared exactly. Reading a missing name creates it empty, so an
// absent property and an empty one are the same state everywhere.
#ifndef CORVALE_MODULE_PROPERTY_STORE_H
#define CORVALE_MODULE_PROPERTY_STORE_H

#include <map>
#include <string>

namespace corvale {

class PropertyStore {
 public:
  static PropertyStore& Instance();

  const std::string& Get(const std::string& name) { return values_[name]; }
  void Set(const std::string& name, const std::string& value) { values_[name] = value; }
  bool IsEmpty(const std::string& name) { return Get(name).empty(); }
  size_t Count() const { return values_.size(); }

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace corvale

#endif
