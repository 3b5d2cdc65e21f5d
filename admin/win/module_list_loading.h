// Filling the dialog's two lists from the site's setup info: download,
// envelope, parse, then every module that applies to this machine is
// evaluated and sorted into the install or the uninstall list.
#ifndef CORVALE_ADMIN_WIN_MODULE_LIST_LOADING_H
#define CORVALE_ADMIN_WIN_MODULE_LIST_LOADING_H

#include "core/operator_signature.h"

namespace corvale {

class CLogManager;
class CModuleList;
class ParameterMap;

// 0 when the setup info was read (the lists may still be empty); when it
// could not be downloaded, opened or parsed, the retrieval code the library
// uses for the same failure (kFetchDownloadFailed, kFetchEnvelopeFailed,
// kFetchNoModule of core/win/setup_info_fetch.h): the report then went to
// the setup log and the lists stay empty.
// A site the machine pins (or refuses by policy) is checked first: a
// refusal is the envelope format failure with code 15, and `trust` (also
// handed to the log sender) says which other servers the site may use.
int LoadModuleLists(const ParameterMap& parameters, int ui_type, CLogManager* log, CModuleList* install_list,
                    CModuleList* uninstall_list, SiteTrust* trust);

}  // namespace corvale

#endif
