// The codes a module's evaluation and a setup-info fetch end in, shared by
// the module library, the install manager and the status list.
#ifndef CORVALE_CORE_MODULE_STATUS_CODES_H
#define CORVALE_CORE_MODULE_STATUS_CODES_H

namespace corvale {

// The installation state of a setup-info module on this machine.
enum ModuleStatus {
  kStatusInstalled = 0,
  kStatusNotInstalled = 1,
  kStatusUpdate = 2,
  kStatusNewer = 3,
  kStatusAddOnDisabled = 4,
  kStatusAddOnNotAllowed = 5,
  kStatusAddOnDisabledNotAllowed = 6,
  kStatusBridgeNotSet = 7,
  kStatusChecking = 8,
  kStatusNotRunning = 9,
  kStatusSelfCheck = 10,
};

// Outcome codes carried in fetchResult of the stand-alone result record.
enum FetchOutcome {
  kFetchServerMismatch = -6,  // the server URL does not match "DOMAINHASH"
  kFetchDownloadFailed = -7,
  kFetchEnvelopeFailed = -8,
  kFetchNoModule = -9,
  kFetchNothingApplies = 100,
};

}  // namespace corvale

#endif
