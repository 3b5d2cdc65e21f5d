// GetSerial and CheckStatus: the machine's serial for the site, and the
// installed library's version against the one the server announces.
#include <windows.h>

#include "core/http_url.h"
#include "core/version_compare.h"
#include "core/win/install_location.h"
#include "core/win/site_keys.h"
#include "module/module_api.h"
#include "module/out_buffer.h"
#include "module/property_store.h"
#include "module/win/report_error.h"
#include "module/win/serial_source.h"

using corvale::PropertyStore;
using corvale::ReportError;

// Reads all inputs from the shared property store, so SITEID must be set first; SKELLANADMINURL
// and SERIALPATH may be empty, and an empty admin URL makes ObtainSerial skip the server step.
extern "C" int CORVALE_CALL GetSerial(char** buffer, int* length) {
  try {
    PropertyStore& store = PropertyStore::Instance();
    std::string admin_url = store.Get("SKELLANADMINURL");
    std::string serial_path = store.Get("SERIALPATH");
    std::string site_id = store.Get("SITEID");
    if (site_id.empty()) {
      return ReportError(kSerialNoSiteId, "[%d] : GetSerial : Not Exist Property( \"SITEID\" )", kSerialNoSiteId);
    }
    // A site the machine pins asks only a serial server its operator signed
    // for; otherwise the serial comes from the other sources.
    corvale::SitePins pins = corvale::ReadSitePins(store.Get("SITEGUID"));
    // For a pinned site, or one that requires keys, the joined serial URL must pass AllowSiteUrl
    // against the remembered trust. On refusal the URL is cleared, so only the server step is
    // skipped and the other sources still apply.
    if ((pins.pinned || pins.require_keys) && !admin_url.empty() &&
        !corvale::AllowSiteUrl(corvale::RememberedSiteTrust(store.Get("SITEGUID")),
                               corvale::JoinServerUrl(admin_url, serial_path, true), "serial request",
                               "[Corvale] ")) {
      admin_url.clear();
    }
    // The result is stored under LOCAL_SERIAL before it is handed out, so later GetLocalSerial
    // calls return it without querying the adapters.
    store.Set("LOCAL_SERIAL", corvale::ObtainSerial(admin_url, site_id, serial_path));
    int result = corvale::HandOutText(store.Get("LOCAL_SERIAL"), buffer, length);
    if (result != 0) {
      return ReportError(kSerialNotHandedOut, "[%d] : GetSerial : %d = MemAlloc Failed", kSerialNotHandedOut,
                         result);
    }
    return kModuleOk;
  } catch (...) {
    // Any exception is reported as a hand-out failure, with -2 in place of a HandOutText result.
    return ReportError(kSerialNotHandedOut, "[%d] : GetSerial : %d = MemAlloc Failed", kSerialNotHandedOut, -2);
  }
}

extern "C" int CORVALE_CALL CheckStatus() {
  try {
    PropertyStore& store = PropertyStore::Instance();
    std::string server_version = store.Get("SERVERVERSION");
    if (server_version.empty()) {
      return ReportError(kCheckStatusNoServerVersion, "[%d] : SetProperty : Not Exist Property( \"SERVERVERSION\" )",
                         kCheckStatusNoServerVersion);
    }
    // LOCALVERSION is overwritten on every call and then read back for the comparison.
    store.Set("LOCALVERSION", corvale::LibraryVersion());
    switch (corvale::CompareVersion(store.Get("LOCALVERSION"), server_version)) {
      case corvale::kVersionEqual:
        return kModuleOk;
      case corvale::kVersionInstalledOlder:
        return kCheckStatusOlder;
      case corvale::kVersionInstalledNewer:
        return kCheckStatusNewer;
      // Any other comparison outcome, and any exception below, gives kCheckStatusNotComparable.
      default:
        return kCheckStatusNotComparable;
    }
  } catch (...) {
    return kCheckStatusNotComparable;
  }
}
