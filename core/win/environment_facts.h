// The machine and browser facts that module conditions are matched against,
// gathered once per evaluation.
#ifndef CORVALE_CORE_WIN_ENVIRONMENT_FACTS_H
#define CORVALE_CORE_WIN_ENVIRONMENT_FACTS_H

#include <string>

#include "core/browser_detect.h"
#include "core/environment_info.h"

namespace corvale {

// OS triple from GetOsInfo, WOW64, and the browser from the page's user
// agent and platform texts. An unrecognised browser leaves name and version
// empty (it then matches no browser condition).
EnvironmentInfo GatherEnvironment(const std::string& user_agent, const std::string& platform);

}  // namespace corvale

#endif
