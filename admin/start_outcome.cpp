/*
 * Chooses between running the dialog and an early exit code; mode is checked before uitype, so a
 * wrong mode wins.
 */
#include "admin/start_outcome.h"

#include "admin/parameter_map.h"

namespace corvale {

int StartOutcome(const ParameterMap& parameters) {
  if (parameters.Get("mode") != "1") return kExitModeNotShown;
  const std::string& ui_type = parameters.Get("uitype");
  if (ui_type != "1" && ui_type != "2" && ui_type != "3") return kExitUiTypeNotShown;
  return kExitShowDialog;
}

}  // namespace corvale
