// The bridge framework's own uninstaller for our bridge component.
#ifndef CORVALE_UNINSTALL_WIN_BRIDGE_UNINSTALLER_H
#define CORVALE_UNINSTALL_WIN_BRIDGE_UNINSTALLER_H

#include <string>

namespace corvale {

// Its path below the install directory.
std::wstring BridgeUninstallerPath(const std::wstring& install_directory);

// Starts the program hidden and waits for it at most `wait_ms`; a program
// that takes longer keeps running on its own. 0 when it ended in time, 1
// when it could not be started, 2 when the wait ran out.
int RunBridgeUninstaller(const std::wstring& path, unsigned long wait_ms);

}  // namespace corvale

#endif
