// What the install manager does after parsing its parameters, and the
// result codes it leaves for the library.
#ifndef CORVALE_ADMIN_START_OUTCOME_H
#define CORVALE_ADMIN_START_OUTCOME_H

namespace corvale {

class ParameterMap;

// The dialog's own results are its completion outcomes (0, 1, 10, 11) and
// these failures: -1 out of memory, -6 the server URL is not trusted, -7, -8
// and -9 the setup info could not be downloaded, opened or read (the codes
// of core/win/setup_info_fetch.h). The library adds codes of its own from
// -11 down (module/win/manager_launch.h).
enum ExitResult {
  kExitShowDialog = 0,         // not written: the dialog's own result is
  kExitParameterError = -2,    // a required parameter was missing
  kExitDialogNotShown = -10,   // the dialog window could not be created
  kExitModeNotShown = 1001,    // "mode" was not "1"
  kExitUiTypeNotShown = 1002,  // "uitype" was not "1", "2" or "3"
};

// kExitShowDialog when the dialog is to be run, else the code to write.
int StartOutcome(const ParameterMap& parameters);

}  // namespace corvale

#endif
