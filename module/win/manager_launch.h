// Starts the install manager CorvaleAdm.exe from the install directory with
// the site's parameter string and waits until it has left its result under
// the result key of the request number it was given.
#ifndef CORVALE_MODULE_WIN_MANAGER_LAUNCH_H
#define CORVALE_MODULE_WIN_MANAGER_LAUNCH_H

namespace corvale {

extern const wchar_t kManagerWindowTitle[];  // L"Corvale - Module Install Solution"

// The launcher's own outcomes. Their numbers are not among the results the
// manager itself writes (-1, -2 and -6 to -10, see admin/start_outcome.h),
// so the code in the page's notice names one cause.
enum LaunchResult {
  // kManagerAlreadyRunning (100) and the start codes as well: -3 (no
  // install directory, or a path without a folder) and -4 (the shell did
  // not start it, the user refused elevation included).
  kLaunchEndedWithoutResult = -11,  // the manager's process ended and left no result
  kLaunchNoRequestNumber = -12,     // no result key could be created
  kLaunchOutOfMemory = -13,
};

// 100 when a manager window is already open, a negative LaunchResult or
// start code when the manager did not run to its end, else the manager's
// own result. Blocks while the manager runs.
int LaunchManager();

}  // namespace corvale

#endif
