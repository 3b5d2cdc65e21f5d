// The status-list document the page receives: the machine, the browser and
// one entry per selected module, written as one line of JSON.
#ifndef CORVALE_MODULE_STATUS_LIST_H
#define CORVALE_MODULE_STATUS_LIST_H

#include <functional>
#include <string>

#include "core/module_info.h"
#include "core/setup_info_request.h"

namespace corvale {

// True when every required input (all but the setup-info path) is set;
// otherwise `message` receives "Not Exist Property( ... )" naming the empty
// ones among SKELLANURL, DOMAINHASH, SITEID and BROWSERUSERAGENT.
bool CheckRequiredInputs(const SetupInfoRequest& inputs, std::string* message);

// "installed", "update", "not installed", "checking...",
// "pontara not setting..." or "service not running..." for a module status.
const char* StatusWord(int status);

// The module's identification text: the key after "type:" when the
// identifier has exactly one ":", else the whole identifier; backslashes
// doubled.
std::string IdentifyText(const std::string& clsid);

// "A" (or anything else): every module; "M": must modules; "O": the others.
bool IsSelected(const std::string& selection, const ModuleInfo& module);

// Reads the installed version of a module (empty when not found).
typedef std::function<std::string(const ModuleInfo&)> InstalledVersionReader;

// Writes the whole document for the chain of evaluated modules; `modules`
// null or a chain whose head carries the "nothing applies" outcome gives the
// empty plugin array. A status outside the known ones is reported (and
// stored back) as not installed. Line feeds and carriage returns are removed.
std::string WriteStatusList(const std::string& platform_text, const std::string& browser_text,
                            const std::string& user_agent, ModuleInfo* modules, const std::string& selection,
                            const InstalledVersionReader& installed_version);

}  // namespace corvale

#endif
