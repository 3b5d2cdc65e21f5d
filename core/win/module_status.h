// The installation state of a setup-info module on this machine, as a
// ModuleStatus code:
//   0 installed, 1 not installed, 2 older than required, 3 newer,
//   4/5/6 ActiveX control disabled / not allowed for all sites / both in
//   Internet Explorer, 7 bridge module not registered with the bridge,
//   8 "checking...", 9 service or program not running, 10 presence only.
#ifndef CORVALE_CORE_WIN_MODULE_STATUS_H
#define CORVALE_CORE_WIN_MODULE_STATUS_H

#include <string>

#include "core/environment_info.h"
#include "core/module_info.h"
#include "core/module_status_codes.h"

namespace corvale {

int EvaluateModuleStatus(const ModuleInfo& module);

// Detaches records from the front of `rest` (in document order) until one
// applies to `env`, and returns it alone, its status evaluated; the records
// that do not apply are freed on the way. Empty once `rest` is used up.
ModuleChain NextApplicableModule(ModuleChain* rest, const EnvironmentInfo& env);

// Refinements of an installed verdict, exposed for the install manager.
// Internet Explorer's add-on settings for the control `class_id`.
int InternetExplorerAddOnStatus(const std::string& class_id, int status);
// The bridge framework's module list must name the bridge module whose
// file was located at `located_path`.
int PontaraRegistrationStatus(const std::string& key, const std::string& located_path, int status);

}  // namespace corvale

#endif
