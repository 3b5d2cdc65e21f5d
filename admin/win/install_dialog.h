// The install manager's main dialog, run modally once per process.
#ifndef CORVALE_ADMIN_WIN_INSTALL_DIALOG_H
#define CORVALE_ADMIN_WIN_INSTALL_DIALOG_H

namespace corvale {

class ParameterMap;

// Shows the dialog for the parsed parameters and returns its modal result,
// which start-up writes as the manager's exit result.
int RunInstallDialog(const ParameterMap& parameters);

}  // namespace corvale

#endif
