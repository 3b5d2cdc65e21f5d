// The bridge framework's list of the modules registered under the product's
// key: the text "list:" followed by names separated by ",".
#ifndef CORVALE_ADMIN_BRIDGE_LIST_H
#define CORVALE_ADMIN_BRIDGE_LIST_H

#include <string>

namespace corvale {

// The module's name in the list: the second piece of a key with two
// ";"-separated pieces, the third of one with three, else the whole key.
std::string BridgeListName(const std::string& key);

// The list without `name` (compared upper-cased), in its order, and with
// `name` appended as the last entry when `append`. `value` may lack the
// "list:" prefix; the result always carries it. Empty entries are dropped.
std::string RebuildBridgeList(const std::string& value, const std::string& name, bool append);

}  // namespace corvale

#endif
