// Starts the install manager CorvaleAdm.exe from the install directory with
// the site's parameter string and waits until it has left its result under
// the result key of the request number it was given.
#ifndef CORVALE_MODULE_WIN_MANAGER_LAUNCH_H
#define CORVALE_MODULE_WIN_MANAGER_LAUNCH_H

namespace corvale {

extern const wchar_t kManagerWindowTitle[];  // L"Corvale - Module Install Solution"

enum LaunchResult {
  // kManagerAlreadyRunning (100) and the start codes -3 and -4 as well.
  kLaunchEndedWithoutResult = -6,  // the manager's process ended and left no result
  kLaunchNoRequestNumber = -7,     // no result key could be created
  kLaunchOutOfMemory = -8,
};

// 100 when a manager window is already open, a negative LaunchResult or
// start code when the manager did not run to its end, else the manager's
// own result. Blocks while the manager runs.
int LaunchManager();

}  // namespace corvale

#endif
