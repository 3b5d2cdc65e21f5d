/*
 * Instance hands out one function-local static store, built on first call.
 */
#include "module/property_store.h"

namespace corvale {

PropertyStore& PropertyStore::Instance() {
  static PropertyStore store;
  return store;
}

}  // namespace corvale
