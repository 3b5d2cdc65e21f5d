// Fetching a site's setup info for the module library: the server check,
// the download, the envelope, the parse, and the evaluation of every module
// that applies to this machine and browser.
#ifndef CORVALE_CORE_WIN_SETUP_INFO_FETCH_H
#define CORVALE_CORE_WIN_SETUP_INFO_FETCH_H

#include "core/module_info.h"
#include "core/module_status_codes.h"
#include "core/setup_info_request.h"

namespace corvale {

// Either the chain of applicable modules, each with its status and
// fetchResult 0, or one stand-alone record (all texts empty) whose
// fetchResult is a FetchOutcome. Download, envelope and module failures are
// reported in a modal "Corvale" message box first. Null only when memory
// runs out.
ModuleChain FetchSetupInfo(const SetupInfoRequest& request);

}  // namespace corvale

#endif
