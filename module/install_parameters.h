// The parameter string that carries the site's settings from the library's
// property store to the install manager, and the property values the
// install exports settle before it is built.
#ifndef CORVALE_MODULE_INSTALL_PARAMETERS_H
#define CORVALE_MODULE_INSTALL_PARAMETERS_H

#include <string>

namespace corvale {

class PropertyStore;

// "INSTALLAPPSELECT" values of the three install exports.
extern const char kSelectAll[];       // "A", ProcInstallApps
extern const char kSelectMust[];      // "M", ProcInstallMustApps
extern const char kSelectOptional[];  // "O", ProcInstallOptionApps

// Stores the selection and the page's module list ("INDIVIDAPPS", empty for
// a null list).
void PrepareInstallProperties(PropertyStore* store, const char* selection, const char* module_list);

// Pairs "su=" .. "&ias=" in their fixed order, every value percent-encoded;
// the request number ("&rrn=") is appended by the launcher. "UITYPE" is
// stored as "1" first when the page left it empty or "0": the manager knows
// no UI type 0. 0 ok, 1 an allocation failed (`text` cleared).
int BuildInstallParameters(PropertyStore* store, std::string* text);

// "&rrn=" and the number in decimal.
std::string RequestNumberParameter(int request_number);

}  // namespace corvale

#endif
