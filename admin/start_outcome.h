// What the install manager does after parsing its parameters, and the
// result codes it leaves for the library.
#ifndef CORVALE_ADMIN_START_OUTCOME_H
#define CORVALE_ADMIN_START_OUTCOME_H

namespace corvale {

class ParameterMap;

enum ExitResult {
  kExitShowDialog = 0,         // not written: the dialog's own result is
  kExitParameterError = -2,    // a required parameter was missing
  kExitModeNotShown = 1001,    // "mode" was not "1"
  kExitUiTypeNotShown = 1002,  // "uitype" was not "1", "2" or "3"
};

// kExitShowDialog when the dialog is to be run, else the code to write.
int StartOutcome(const ParameterMap& parameters);

}  // namespace corvale

#endif
