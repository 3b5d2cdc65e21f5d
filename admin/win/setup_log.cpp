/*
 * Collects the facts of one install run into a CLogManager and reports each setup result to the
 * site's log server as a single GET request. Initialize reads the install manager's parameters and
 * detects the browser, then FillMachineFacts adds the machine identifier and OS names from the
 * environment properties. SendSetupLog builds the user-facing message and may show it through the
 * dialog window. It then builds the query from the manager's fields, checks the URL against the
 * site trust and downloads it. Reports sent before Initialize carry the constructor's "(unknown)"
 * defaults, and no failure in a report is passed on as an exception.
 */
#include "admin/win/setup_log.h"

#include <new>
#include <string>

#include "admin/parameter_map.h"
#include "admin/setup_log_query.h"
#include "admin/win/ui_text.h"
#include "core/browser_detect.h"
#include "core/environment_properties.h"
#include "core/win/http_download.h"
#include "core/win/site_keys.h"
#include "core/win/os_display_info.h"
#include "core/win/wide_text.h"

namespace corvale {

namespace {

const wchar_t kUnknown[] = L"(unknown)";
const int kOutOfMemory = 1;

void DebugLine(const std::wstring& text) { OutputDebugStringW(text.c_str()); }

// The dialog shows the text in a message box; SendMessage returns only when
// the user has closed it, so the report waits for the user.
void ShowNotice(const CLogManager& log, const std::wstring& text) {
  // With notify 0 or no window nothing is shown. The text pointer stays valid because SendMessageW
  // does not return until the window has handled it.
  if (log.notify == 0 || log.window == NULL) return;
  SendMessageW(log.window, kSetupLogNoticeMessage, reinterpret_cast<WPARAM>(text.c_str()), 0);
}

std::wstring ResultMessage(int result_code, const std::wstring& detail) {
  // An ID of 0 means the result has no table text. With detail "disk full" the message is then
  // "\ndisk full" instead of "<text>\ndisk full".
  unsigned long id = SetupResultTextId(result_code);
  std::wstring message = id != 0 ? LoadUiText(id) : std::wstring();
  if (!detail.empty()) message += L"\n" + detail;
  return message;
}

// Every wide field is narrowed for the query builder; only the result code stays numeric.
SetupLogQueryFields QueryFields(int result_code, const CLogManager& log, const std::wstring& module_name,
                                const std::wstring& module_version) {
  SetupLogQueryFields fields;
  fields.user_serial = ToNarrow(log.user_serial);
  fields.browser_type = ToNarrow(log.browser_type);
  fields.browser_version = ToNarrow(log.browser_version);
  fields.user_agent = ToNarrow(log.user_agent);
  fields.os_type = ToNarrow(log.os_type);
  fields.os_type_detail = ToNarrow(log.os_type_detail);
  fields.product_version = ToNarrow(log.product_version);
  fields.site_url = ToNarrow(log.site_url);
  fields.module_name = ToNarrow(module_name);
  fields.module_version = ToNarrow(module_version);
  fields.result_code = result_code;
  fields.serial = ToNarrow(log.serial);
  return fields;
}

int Send(int result_code, CLogManager* log, const std::wstring& module_name, const std::wstring& module_version,
         const std::wstring& detail) {
  std::wstring message = ResultMessage(result_code, detail);
  DebugLine(L"[Skellan] CLogManager::SendSetupLog strErrMsg - " + message);
  // The notice comes before any network work, so the user sees the failure even when the log
  // server later cannot be reached.
  if (SetupResultNotifies(result_code)) ShowNotice(*log, message);

  std::string query;
  // A query that cannot be built ends the report with 0, without a request or a notice.
  if (BuildSetupLogQuery(QueryFields(result_code, *log, module_name, module_version), &query) != 0) return 0;
  std::string url = MakeSetupLogUrl(ToNarrow(log->log_server_url), ToNarrow(log->log_path), query);
  std::wstring wide_url = ToWide(url);
  DebugLine(L"\n[Skellan] LogServer URL : " + wide_url + L"\n");

  // A URL the site trust refuses returns 0 without a notice to the user.
  if (!AllowSiteUrl(log->site_trust, url, "setup log", "[Skellan] ")) return 0;
  std::string response;
  // A nonzero result is a failed download. The user is told with the not-sent text and the URL,
  // still subject to the notify flag and window in ShowNotice.
  if (DownloadToString(url, SmallTextTransfer(), NULL, 0, 0, &response) != 0) {
    ShowNotice(*log, LoadUiText(kTextSetupLogNotSent) + L"\n * URL : " + wide_url);
    return 0;
  }
  DebugLine(L"\n[Skellan] LogServer Response : " + ToWide(response) + L"\n");
  return 1;
}

}  // namespace

// These three start as "(unknown)" so that a report made before the machine facts are known still
// names something.
CLogManager::CLogManager()
    : serial(kUnknown), user_serial(kUnknown), os_type(kUnknown), notify(1), window(NULL) {}

int CLogManager::Initialize(const ParameterMap& parameters) {
  // A bad_alloc stops at the field being converted; fields assigned before it keep their new
  // values.
  try {
    site_guid = ToWide(parameters.Get("siteguid"));
    product_url = ToWide(parameters.Get("skellanurl"));
    log_server_url = ToWide(parameters.Get("skellanadminurl"));
    log_path = ToWide(parameters.Get("skellanlogpath"));
    site_url = ToWide(parameters.Get("siteurl"));
    serial = ToWide(parameters.Get("serial"));
    user_agent = ToWide(parameters.Get("browserver"));
    browser_bits = ToWide(parameters.Get("browserbit"));
    product_version = ToWide(parameters.Get("ocxversion"));

    BrowserInfo browser;
    DetectBrowser(parameters.Get("browserver"), parameters.Get("browserbit"), &browser);
    browser_type = ToWide(browser.name);
    browser_version = ToWide(browser.version);
    DebugLine(L"[Skellan] Initialize::GetBrowserInfoString m_strBrowserType : " + browser_type);
    DebugLine(L"[Skellan] Initialize::GetBrowserInfoString m_strBrowserVersion : " + browser_version);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  // Initialize's result is FillMachineFacts' result once the parameter fields are in place.
  return FillMachineFacts();
}

int CLogManager::FillMachineFacts() {
  try {
    FillOsDisplayProperties();
    EnvironmentProperties& properties = CurrentEnvironmentProperties();
    std::string volume = properties.Get(kLocalVolumeInfo);
    // An empty property leaves the field at its earlier value.
    if (!volume.empty()) user_serial = ToWide(volume);
    std::string name = properties.Get(kLocalMsOsName);
    if (!name.empty()) {
      os_type = ToWide(name);
      // The detail joins the name, a space and the detail name. For example, "Windows 10" and
      // "Pro" give "Windows 10 Pro".
      os_type_detail = ToWide(name + " " + properties.Get(kLocalMsOsDetailName));
    }
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  return 0;
}

int SendSetupLog(int result_code, CLogManager* log, const std::wstring& module_name,
                 const std::wstring& module_version, const std::wstring& detail) {
  // A null manager reports nothing and returns 0.
  if (log == NULL) return 0;
  try {
    return Send(result_code, log, module_name, module_version, detail);
  } catch (...) {  // std::bad_alloc: the report is lost, the install goes on
    return 0;
  }
}

}  // namespace corvale
