// Result codes of the install manager's setup-log reports and the string-table
// texts that name them. The codes are what the site operator's log server
// receives, so their numbers never change.
#ifndef CORVALE_ADMIN_SETUP_RESULT_H
#define CORVALE_ADMIN_SETUP_RESULT_H

#include "admin/ui_text_ids.h"

namespace corvale {

enum SetupResult {
  kSetupInstalled = 0,             // a module was installed (no text)
  kSetupInfoUnreachable = 1,       // 2226 "Cannot connect Skellan Server"
  kSetupInfoUrlError = 2,          // 2225 "GetSetupInfo URL Error!"
  kSetupPackageDownload = 3,       // 2227 "Cannot download Plug-in Setup File"
  kSetupAdmExecute = 4,            // 2228 "SkellanAdm execute fail"
  kSetupCabExtract = 5,            // 2230 "CAB file extract faile"
  kSetupInfMissing = 6,            // 2232 "INF file is not exist"
  kSetupInfParse = 7,              // 2234 "INF file parsing fail"
  kSetupDefaultInstall = 8,        // 2235 "DEFAULTINSTALL execute fail"
  kSetupHook = 9,                  // 2236 "HOOK execute fail"
  kSetupAddCode = 10,              // 2237 "ADDCODE execute fail"
  kSetupUninstallFailed = 11,      // 2238 "UNINSTALL execute fail"
  kSetupUninstallComplete = 12,    // 2239 "UNINSTALL complete." (no notice)
  kSetupInstallFail = 13,          // 2270 "install fail."
  kSetupEnvelopeFormat = 14,       // 2271 "invalidate format of enc-xml."
  kSetupEnvelopeSignature = 15,    // 2272 "invalidate signature of enc-xml."
  kSetupInfoFormat = 16,           // 2273 "invalidate format of dec-xml."
  kSetupPackageDigest = 17,        // 2274 "cannot verify install package."
};

// String-table ID of the text "setup log could not be sent".
const unsigned long kTextSetupLogNotSent = IDS_SETUP_LOG_NOT_SENT;

// String-table ID of the result's text; 0 for 0 and for codes without one.
unsigned long SetupResultTextId(int result_code);

// Whether the user is told about the result: every code but 0 and 12.
bool SetupResultNotifies(int result_code);

}  // namespace corvale

#endif
