#include "admin/setup_result.h"

namespace corvale {

unsigned long SetupResultTextId(int result_code) {
  // Indexed by result code; the string table keeps the IDs of the first
  // texts in a different order than the codes.
  static const unsigned long kTextIds[] = {
      0,  // kSetupInstalled
      IDS_SETUP_INFO_UNREACHABLE,  // kSetupInfoUnreachable
      IDS_SETUP_INFO_URL_ERROR,  // kSetupInfoUrlError
      IDS_PACKAGE_DOWNLOAD_FAILED,  // kSetupPackageDownload
      IDS_ADM_EXECUTE_FAILED,  // kSetupAdmExecute
      IDS_CAB_EXTRACT_FAILED,  // kSetupCabExtract
      IDS_INF_MISSING,  // kSetupInfMissing
      IDS_INF_PARSE_FAILED,  // kSetupInfParse
      IDS_DEFAULT_INSTALL_FAILED,  // kSetupDefaultInstall
      IDS_HOOK_FAILED,  // kSetupHook
      IDS_ADD_CODE_FAILED,  // kSetupAddCode
      IDS_UNINSTALL_FAILED,  // kSetupUninstallFailed
      IDS_UNINSTALL_COMPLETE,  // kSetupUninstallComplete
      IDS_INSTALL_FAIL,  // kSetupInstallFail
      IDS_ENVELOPE_FORMAT,  // kSetupEnvelopeFormat
      IDS_ENVELOPE_SIGNATURE,  // kSetupEnvelopeSignature
      IDS_SETUP_INFO_FORMAT,  // kSetupInfoFormat
      IDS_PACKAGE_DIGEST,  // kSetupPackageDigest
  };
  const int count = static_cast<int>(sizeof(kTextIds) / sizeof(kTextIds[0]));
  if (result_code < 0 || result_code >= count) return 0;
  return kTextIds[result_code];
}

bool SetupResultNotifies(int result_code) {
  return result_code != kSetupInstalled && result_code != kSetupUninstallComplete;
}

}  // namespace corvale
