#include "module/install_parameters.h"

#include <cstdio>
#include <new>

#include "core/url_encode.h"
#include "module/property_store.h"

namespace corvale {

const char kSelectAll[] = "A";
const char kSelectMust[] = "M";
const char kSelectOptional[] = "O";

namespace {

struct Pair {
  const char* key;       // with its leading "&" except for the first
  const char* property;  // null: the key carries a constant value
};

// The manager reads the short keys; the order is part of the contract with
// older managers, which is why it is fixed here and not derived from a map.
const Pair kPairs[] = {
    {"su=", "SITEID"},
    {"&cu=", "SKELLANURL"},
    {"&au=", "SKELLANADMINURL"},
    {"&bv=", "BROWSERUSERAGENT"},
    {"&bb=", "BROWSERPLATFORM"},
    {"&ui=", "UITYPE"},
    {"&nu=", "LEFTNAVIGATEURL"},
    {"&li=", "TOPLARGEIMGURL"},
    {"&si=", "TOPSMALLIMGURL"},
    {"&tiu=", "TITLEIMGURL"},
    {"&gu=", "SITEGUID"},
    {"&clp=", "LOGPATH"},
    {"&csp=", "SERIALPATH"},
    {"&cpp=", "SETUPINFOPATH"},
    {"&dm=0", NULL},
    {"&md=1", NULL},
    {"&idmi=", "INDIVIDAPPS"},
    {"&hoha=", "DOMAINHASH"},
    {"&sn=", "LOCAL_SERIAL"},
    {"&ocxv=", "LOCALVERSION"},
    {"&stch=", "STATUSCHECK"},
    {"&cat=", "COMPLETEALERT"},
    {"&ias=", "INSTALLAPPSELECT"},
};

}  // namespace

void PrepareInstallProperties(PropertyStore* store, const char* selection, const char* module_list) {
  store->Set("INSTALLAPPSELECT", selection);
  store->Set("INDIVIDAPPS", "");
  if (module_list != NULL) store->Set("INDIVIDAPPS", module_list);
}

int BuildInstallParameters(PropertyStore* store, std::string* text) {
  text->clear();
  try {
    const std::string& ui_type = store->Get("UITYPE");
    if (ui_type.empty() || ui_type == "0") store->Set("UITYPE", "1");
    for (const Pair& pair : kPairs) {
      text->append(pair.key);
      if (pair.property == NULL) continue;
      const std::string& value = store->Get(pair.property);
      std::string encoded;
      if (UrlEncode(value.data(), value.size(), &encoded) != 0) {
        text->clear();
        return 1;
      }
      text->append(encoded);
    }
  } catch (const std::bad_alloc&) {
    text->clear();
    return 1;
  }
  return 0;
}

std::string RequestNumberParameter(int request_number) {
  char number[16] = {0};
  std::snprintf(number, sizeof(number), "%d", request_number);
  return std::string("&rrn=") + number;
}

}  // namespace corvale
