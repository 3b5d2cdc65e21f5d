// Reading page request texts with json-parser: an owner for the parsed
// document and the lenient accessors the bridge uses (a key that is absent
// or holds no string reads as the empty string).
#ifndef CORVALE_BRIDGE_JSON_REQUEST_H
#define CORVALE_BRIDGE_JSON_REQUEST_H

#include <json.h>

#include <string>

namespace corvale {
namespace bridge {

class JsonDocument {
 public:
  explicit JsonDocument(const char* text);
  ~JsonDocument();
  JsonDocument(const JsonDocument&) = delete;
  JsonDocument& operator=(const JsonDocument&) = delete;

  bool Parsed() const { return root_ != NULL; }
  const json_value* Root() const { return root_; }

 private:
  json_value* root_;
};

// True when the whole text parses as JSON.
bool ParsesAsJson(const char* text);

// Member of an object by exact name (the first of equal names); null when
// the value is not an object or has no such member.
const json_value* JsonMember(const json_value* object, const char* name);
// The member's string, or "" when absent or not a string.
std::string JsonString(const json_value* object, const char* name);
// A value's string, or "" when it is not a string.
std::string JsonStringValue(const json_value* value);
// Elements of an array; 0 and null for anything else.
unsigned JsonArrayLength(const json_value* value);
const json_value* JsonArrayElement(const json_value* value, unsigned index);

}  // namespace bridge
}  // namespace corvale

#endif
