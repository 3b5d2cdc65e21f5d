// ProcInstallApps, ProcInstallMustApps and ProcInstallOptionApps: hand the
// site's settings to the install manager and wait for its verdict.
#include <windows.h>

#include "core/exit_result_key.h"
#include "core/win/install_location.h"
#include "module/install_parameters.h"
#include "module/module_api.h"
#include "module/property_store.h"
#include "module/win/library_environment.h"
#include "module/win/manager_launch.h"
#include "module/win/report_notice.h"

namespace corvale {
namespace {

// Korean, code page 949: "CorvaleAdm is already running; the start was cancelled."
const char kAlreadyRunningText[] =
    "CorvaleAdm\xc0\xcc \xc0\xcc\xb9\xcc \xbd\xc7\xc7\xe0\xb5\xc7\xbe\xee\xc0\xd6\xbe\xee "
    "\xbd\xc7\xc7\xe0\xc0\xbb \xc3\xeb\xbc\xd2\xb5\xc7\xbe\xfa\xbd\xc0\xb4\xcf\xb4\xd9.";
// "The start of CorvaleAdm was cancelled.[code]"
const char kCancelledText[] =
    "CorvaleAdm\xc0\xc7 \xbd\xc7\xc7\xe0\xc0\xcc \xc3\xeb\xbc\xd2\xb5\xc7\xbe\xfa\xbd\xc0\xb4\xcf\xb4\xd9.[%d]";

int RunInstall(const char* selection, const char* module_list) {
  int result;
  try {
    // The manager is started elevated from Vista on, which needs the OS version.
    UseLibraryEnvironment();
    PropertyStore& store = PropertyStore::Instance();
    store.Set("INSTALLAPPSELECT", selection);
    if (store.IsEmpty("LOCALVERSION")) store.Set("LOCALVERSION", LibraryVersion());
    PrepareInstallProperties(&store, selection, module_list);
    result = LaunchManager();
  } catch (...) {  // std::bad_alloc
    result = kLaunchOutOfMemory;
  }
  if (result == kManagerAlreadyRunning) return ReportNotice(kInstallNotStarted, kAlreadyRunningText);
  if (result < 0) return ReportNotice(kInstallNotStarted, kCancelledText, result);
  return kModuleOk;
}

}  // namespace
}  // namespace corvale

extern "C" int CORVALE_CALL ProcInstallApps(const char* module_list) {
  return corvale::RunInstall(corvale::kSelectAll, module_list);
}

extern "C" int CORVALE_CALL ProcInstallMustApps(const char* module_list) {
  return corvale::RunInstall(corvale::kSelectMust, module_list);
}

extern "C" int CORVALE_CALL ProcInstallOptionApps(const char* module_list) {
  return corvale::RunInstall(corvale::kSelectOptional, module_list);
}
