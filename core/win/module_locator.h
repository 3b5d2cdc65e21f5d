// Finding the installed copy of a setup-info module on this machine, by the
// module's type: COM registration (ACTIVEX), the browser plug-in registry
// (NPAPI), the bridge framework's registration (PONTARA), the service
// manager (APPLICATION) or its ConditionString (APPLICATION2).
#ifndef CORVALE_CORE_WIN_MODULE_LOCATOR_H
#define CORVALE_CORE_WIN_MODULE_LOCATOR_H

#include <string>

#include "core/module_info.h"
#include "core/win/registry_condition.h"

namespace corvale {

// `item` is the version item to read, normally "ProductVersion"; a module
// whose version carried the file-version marker is read by "FileVersion".
// Found only when the file exists and a version was read (for APPLICATION
// and APPLICATION2 modules required as "Self_Check", the file suffices).
LocatedFile LocateInstalledModule(const ModuleInfo& module, const std::string& item);

// The file registered for a bridge module key ("name", "corvale;name",
// "key;value" or "x;key;value") under the bridge framework's key; empty
// when there is none.
std::string PontaraRegisteredPath(const std::string& key);

}  // namespace corvale

#endif
