#include "admin/win/install_dialog.h"

#include "admin/parameter_map.h"

namespace corvale {

// The dialog itself is not built yet: no window, nothing installed, and the
// library is told that the run ended normally.
int RunInstallDialog(const ParameterMap& /*parameters*/) { return 0; }

}  // namespace corvale
