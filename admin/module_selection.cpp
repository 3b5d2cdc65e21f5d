/*
 * Sorts a setup info's modules into the install and removal lists: the status picks the list, the
 * selection value and the prepared filter prune it, and a tab's rule value becomes a tick action.
 */
#include "admin/module_selection.h"

#include <cstdlib>

#include "core/module_type.h"
#include "core/text_util.h"

namespace corvale {

bool NeedsInstallation(int status) {
  switch (status) {
    case 1: case 2: case 4: case 5: case 6: case 7: case 9:
      return true;
    default:
      return false;
  }
}

std::string PrepareModuleFilter(const std::string& individual_modules) {
  return TrimSpaces(ReplaceAll(individual_modules, " ", ","));
}

namespace {

bool FilterAdmits(const ModuleInfo& module, const std::string& filter) {
  return filter.empty() || filter.find(module.name) != std::string::npos;
}

}  // namespace

bool KeepForInstall(const ModuleInfo& module, const std::string& selection, const std::string& filter) {
  // "M" and "O" decide alone; the filter is not consulted for them.
  if (selection == "M") return module.must;
  if (selection == "O") return !module.must;
  return FilterAdmits(module, filter);
}

bool KeepForUninstall(const ModuleInfo& module, const std::string& filter) {
  if (!FilterAdmits(module, filter)) return false;
  ModuleType type = ModuleTypeOf(module);
  return type != kApplicationModule && type != kApplication2Module;
}

int TickActionOfRule(const std::string& rule, bool at_start_up) {
  // atoi gives 0 for empty or non-numeric text, so a missing rule ticks every row at start-up.
  switch (std::atoi(rule.c_str())) {
    case 0: return at_start_up ? kTickAll : kTickNothing;
    case 1: return at_start_up ? kUntickAll : kTickNothing;
    case 2: return kTickAll;
    case 3: return kUntickAll;
    default: return kTickNothing;
  }
}

}  // namespace corvale
