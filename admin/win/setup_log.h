// The install manager's setup log: one GET to the site's log server for every
// outcome the operator should know about, with the run's facts in the query.
// Failures are also shown to the user through the dialog.
#ifndef CORVALE_ADMIN_WIN_SETUP_LOG_H
#define CORVALE_ADMIN_WIN_SETUP_LOG_H

#include <windows.h>

#include <string>

#include "admin/setup_result.h"
#include "core/operator_signature.h"

namespace corvale {

class ParameterMap;

// Sent synchronously to CLogManager::window with the notice text (a
// NUL-terminated const wchar_t*) as the first parameter; the window shows it
// in a message box and returns when the user has closed it.
const UINT kSetupLogNoticeMessage = WM_USER + 300;  // 1324

// The facts that are the same for every report of a run. Lives in the
// dialog's worker context; SendSetupLog reads it from the dialog thread and
// the worker thread, never both at once.
class CLogManager {
 public:
  CLogManager();

  // Parameter fields from the install manager's parameters, then browser type
  // and version from the user agent and bitness (both written to the debug
  // output), then FillMachineFacts. Called when the module lists are loaded.
  // 0 ok, 1 out of memory (fields may then be partly filled).
  int Initialize(const ParameterMap& parameters);
  // Machine identifier ("LOCAL_VOLUME_INFO") and OS name and detail
  // ("LOCAL_MSOS_NAME", "LOCAL_MSOS_DETAILNAME"), worked out on first use and
  // kept in the environment properties. Missing values keep the initial ones.
  // 0 ok, 1 out of memory.
  int FillMachineFacts();

  std::wstring site_guid;         // "siteguid"
  std::wstring product_url;       // "skellanurl"
  std::wstring log_server_url;    // "skellanadminurl": base of the log URL
  std::wstring log_path;          // "skellanlogpath": made absolute against the base
  std::wstring site_url;          // "siteurl" -> cwURL
  std::wstring serial;            // "serial" -> Serial; "(unknown)" at first
  std::wstring user_agent;        // "browserver" -> userAgent
  std::wstring browser_bits;      // "browserbit"
  std::wstring product_version;   // "ocxversion" -> cwVer
  std::wstring browser_type;      // -> browserType
  std::wstring browser_version;   // -> browserVer
  std::wstring user_serial;       // volume serial -> userSerial; "(unknown)" at first
  std::wstring os_type;           // -> osType; "(unknown)" at first
  std::wstring os_type_detail;    // -> osTypeDetail
  int notify;                     // 1: failures are shown to the user
  HWND window;                    // receiver of kSetupLogNoticeMessage, or NULL
  // What the site's envelope check allows: for a site the machine pins, a
  // log URL outside the module server and the signed origins is not
  // requested (a debug line says so).
  SiteTrust site_trust;
};

// Reports `result_code` (SetupResult) for a module to the log server.
// Module name and version are empty for reports about the whole setup info;
// `detail` is the caller's report text or empty. With the notify flag set, a
// result other than 0 and 12 is first shown (its text, "\n" and the detail),
// and a log server that cannot be reached is shown with text 2240 and the
// URL. Returns 1 when the server answered, 0 otherwise (also for a null
// log); the install goes on either way.
int SendSetupLog(int result_code, CLogManager* log, const std::wstring& module_name,
                 const std::wstring& module_version, const std::wstring& detail);

}  // namespace corvale

#endif
