// The per-type work that makes an installed module usable (repair) or takes
// it off the machine (removal).
#ifndef CORVALE_ADMIN_WIN_MODULE_REPAIR_H
#define CORVALE_ADMIN_WIN_MODULE_REPAIR_H

#include <string>

#include "core/module_info.h"

namespace corvale {

enum RepairMode {
  kModeRemove = 0,
  kModeRepair = 1,
};

// Dispatches on the module's type; 0 for success. `user_agent` is
// "browserver", for programs an APPLICATION2 repair starts.
int RepairOrRemoveModule(const ModuleInfo& module, int mode, const std::string& user_agent);

}  // namespace corvale

#endif
