/*
 * Wraps json-parser's parse and free in a document that owns the parsed tree, and adds lookups
 * that tolerate null. Each accessor returns null, 0 or the empty string when handed null or a
 * value of the wrong type, so callers can chain lookups without checks.
 */
#include "bridge/json_request.h"

#include <cstring>

namespace corvale {
namespace bridge {

JsonDocument::JsonDocument(const char* text) : root_(NULL) {
  // A null text leaves the document unparsed; otherwise the text is parsed up to its terminating
  // NUL.
  if (text != NULL) root_ = json_parse(text, std::strlen(text));
}

JsonDocument::~JsonDocument() {
  if (root_ != NULL) json_value_free(root_);
}

bool ParsesAsJson(const char* text) { return JsonDocument(text).Parsed(); }

const json_value* JsonMember(const json_value* object, const char* name) {
  if (object == NULL || object->type != json_object) return NULL;
  size_t name_length = std::strlen(name);
  // Names are compared by length and bytes, so the first exact match wins.
  for (unsigned i = 0; i < object->u.object.length; ++i) {
    const json_object_entry& entry = object->u.object.values[i];
    if (entry.name_length == name_length && std::memcmp(entry.name, name, name_length) == 0) {
      return entry.value;
    }
  }
  return NULL;
}

std::string JsonStringValue(const json_value* value) {
  if (value == NULL || value->type != json_string) return std::string();
  // Texts are NUL-terminated for the exports, so they end at an embedded NUL.
  return std::string(value->u.string.ptr);
}

std::string JsonString(const json_value* object, const char* name) {
  return JsonStringValue(JsonMember(object, name));
}

unsigned JsonArrayLength(const json_value* value) {
  if (value == NULL || value->type != json_array) return 0;
  return value->u.array.length;
}

const json_value* JsonArrayElement(const json_value* value, unsigned index) {
  // An index past the end, or a value that is not an array, gives null.
  if (index >= JsonArrayLength(value)) return NULL;
  return value->u.array.values[index];
}

}  // namespace bridge
}  // namespace corvale
