// Fetching a site's setup info for the module library: the server check,
// the download, the envelope, the parse, and the evaluation of every module
// that applies to this machine and browser.
#ifndef CORVALE_CORE_WIN_SETUP_INFO_FETCH_H
#define CORVALE_CORE_WIN_SETUP_INFO_FETCH_H

#include <string>

#include "core/module_info.h"

namespace corvale {

// Outcome codes carried in fetchResult of the stand-alone result record.
enum FetchOutcome {
  kFetchServerMismatch = -6,  // the server URL does not match "DOMAINHASH"
  kFetchDownloadFailed = -7,
  kFetchEnvelopeFailed = -8,
  kFetchNoModule = -9,
  kFetchNothingApplies = 100,
};

struct SetupInfoRequest {
  std::string server_url;       // "SKELLANURL"
  std::string setup_info_path;  // "SETUPINFOPATH"
  std::string domain_hash;      // "DOMAINHASH"
  std::string site_id;          // "SITEID"
  std::string site_guid;        // "SITEGUID"
  std::string user_agent;       // "BROWSERUSERAGENT"
  std::string platform;         // "BROWSERPLATFORM"
};

// Either the chain of applicable modules, each with its status and
// fetchResult 0, or one stand-alone record (all texts empty) whose
// fetchResult is a FetchOutcome. Download, envelope and module failures are
// reported in a modal "Corvale" message box first. Null only when memory
// runs out.
ModuleChain FetchSetupInfo(const SetupInfoRequest& request);

}  // namespace corvale

#endif
