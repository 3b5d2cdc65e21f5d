// SetProperty and MemFree: the library's property entry and the release of
// the text blocks it hands out.
#include <windows.h>

#include "core/envelope.h"
#include "module/module_api.h"
#include "module/out_buffer.h"
#include "module/property_store.h"
#include "module/win/report_error.h"

using corvale::PropertyStore;
using corvale::ReportError;

extern "C" int CORVALE_CALL SetProperty(const char* name, const char* value) {
  try {
    if (name == NULL || value == NULL) {
      return ReportError(kSetPropertyInvalidParam, "[%d] : SetProperty : Invalid Param name[%s] , value[%s]",
                         kSetPropertyInvalidParam, name != NULL ? name : "NULL",
                         value != NULL ? value : "NULL");
    }
    PropertyStore& store = PropertyStore::Instance();
    store.Set(name, value);
    if (std::string(name) != "SKELLANURL") return kModuleOk;

    // The server URL's signature, which every later fetch checks the URL
    // against before anything is downloaded.
    std::string signature;
    int result = corvale::MakeVerifyURLSignature(value, &signature);
    if (result != 0) {
      return ReportError(kSetPropertyDomainHashFailed, "[%d] : SetProperty : %d = MakeVerifyURLSignature( \"%s\" )",
                         kSetPropertyDomainHashFailed, result, value);
    }
    store.Set("DOMAINHASH", signature);
    return kModuleOk;
  } catch (...) {
    // Out of memory while storing: nothing was stored.
    return ReportError(kSetPropertyInvalidParam, "[%d] : SetProperty : Invalid Param name[%s] , value[%s]",
                       kSetPropertyInvalidParam, name, value);
  }
}

// Like every export it answers with an int; there is nothing to report.
extern "C" int CORVALE_CALL MemFree(void* buffer) {
  corvale::ReleaseOutText(buffer);
  return kModuleOk;
}
