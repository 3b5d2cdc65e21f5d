// Which modules of a site's setup info the install manager lists, and in
// which list: the evaluated status decides between installing and
// removing, the site's selection parameters narrow both.
#ifndef CORVALE_ADMIN_MODULE_SELECTION_H
#define CORVALE_ADMIN_MODULE_SELECTION_H

#include <string>

#include "core/module_info.h"

namespace corvale {

// Statuses that call for an installation or a repair: not installed,
// outdated, blocked in Internet Explorer (three ways), bridge module not
// registered, not running. Every other status makes a removal candidate.
bool NeedsInstallation(int status);

// "individmoduleinfo" as the lists match it: blanks become "," and the
// ends are trimmed, so "a b" reads "a,b".
std::string PrepareModuleFilter(const std::string& individual_modules);

// An install candidate is kept for "installappsel" "M" only when it is a
// must module, for "O" only when it is not; otherwise a non-empty filter
// must contain its name (plain substring search), an empty one keeps all.
bool KeepForInstall(const ModuleInfo& module, const std::string& selection, const std::string& filter);

// A removal candidate is kept when the filter is empty or contains its
// name; services and condition-located programs are never removed here.
bool KeepForUninstall(const ModuleInfo& module, const std::string& filter);

// What a tab's "select all" rule ("normaluiinitinstallcheck" or
// "normaluiinituninstallcheck", read by atoi) does when the tab is shown:
// 0 ticks and 1 unticks every row at start-up only, 2 ticks and 3 unticks
// every time; anything else leaves the rows alone.
enum TickAction { kTickNothing = 0, kTickAll = 1, kUntickAll = 2 };
int TickActionOfRule(const std::string& rule, bool at_start_up);

}  // namespace corvale

#endif
