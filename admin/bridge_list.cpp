/*
 * Reads a module's name from its key and rewrites the module list so that name appears at most
 * once, optionally as its last entry.
 */
#include "admin/bridge_list.h"

#include <vector>

#include "core/text_util.h"

namespace corvale {

namespace {
const char kListPrefix[] = "list:";
}  // namespace

std::string BridgeListName(const std::string& key) {
  std::vector<std::string> pieces = SplitText(key, ";");
  if (pieces.size() == 2) return pieces[1];
  if (pieces.size() == 3) return pieces[2];
  return key;
}

std::string RebuildBridgeList(const std::string& value, const std::string& name, bool append) {
  std::string rest = value;
  if (rest.compare(0, sizeof(kListPrefix) - 1, kListPrefix) == 0) rest.erase(0, sizeof(kListPrefix) - 1);
  std::string wanted = ToUpperText(name);
  std::string list;
  for (const std::string& entry : SplitText(rest, ",")) {
    // Matching ignores case, so every earlier spelling of the name is removed before it is
    // appended again: "list:a,B,c" with "b" and append gives "list:a,c,b".
    if (entry.empty() || ToUpperText(entry) == wanted) continue;
    if (!list.empty()) list += ",";
    list += entry;
  }
  if (append && !name.empty()) {
    if (!list.empty()) list += ",";
    list += name;
  }
  return kListPrefix + list;
}

}  // namespace corvale
