/*
 * LoadModuleLists fills the two dialog lists from the site's setup info in a fixed order. It runs
 * a trust check, downloads, opens the envelope, runs a second trust check on the opened script,
 * parses it, then makes one pass over the module chain. Every failing step goes through
 * ReportFailure, which writes a debug line and a setup-log entry and returns the retrieval code
 * for the caller, so the lists stay empty. Records leave the parsed chain one at a time, and
 * AddInstallRow or AddUninstallRow hands each to a list or destroys it, depending on ui_type and
 * simple_list.
 */
#include "admin/win/module_list_loading.h"

#include <windows.h>

#include <string>

#include "admin/install_reports.h"
#include "admin/module_selection.h"
#include "admin/parameter_map.h"
#include "admin/setup_result.h"
#include "admin/ui_text_ids.h"
#include "admin/win/setup_log.h"
#include "admin/win/module_list.h"
#include "core/envelope.h"
#include "core/setup_info.h"
#include "core/setup_info_url.h"
#include "core/win/environment_facts.h"
#include "core/win/http_download.h"
#include "core/win/lookup_session.h"
#include "core/win/module_status.h"
#include "core/win/service_control.h"
#include "core/win/setup_info_fetch.h"
#include "core/win/site_keys.h"
#include "core/win/wide_text.h"

namespace corvale {

namespace {

// Returns `failure` unchanged so each caller can fail in one statement. The log entry gets empty
// strings in place of the two texts before the report.
int ReportFailure(int failure, int result_code, CLogManager* log, const std::string& report) {
  OutputDebugStringA(("[Skellan] " + report + "\n").c_str());
  SendSetupLog(result_code, log, std::wstring(), std::wstring(), ToWide(report));
  return failure;
}

void AddInstallRow(ModuleInfo* module, int ui_type, bool simple_list, CModuleList* install_list,
                   CModuleList* uninstall_list) {
  module->installed = false;
  module->selected = 1;
  // A must module shows IDS_MUST instead of IDS_NOT_INSTALLED, and every new install row starts
  // ticked.
  if (ui_type != 3) {
    module->statusMessage = module->must ? IDS_MUST : IDS_NOT_INSTALLED;
    install_list->AddRow(module);
  } else if (simple_list) {
    // Shown for information only: the uninstall worker passes over rows
    // that are not installed.
    module->cab.clear();
    module->must = false;
    module->statusMessage = IDS_NOT_INSTALLED;
    uninstall_list->AddRow(module);
  } else {
    // No list takes the record, and the caller has already released it, so it must be freed here.
    DestroyModuleInfo(module);
  }
}

void AddUninstallRow(ModuleInfo* module, int ui_type, bool simple_list, CModuleList* install_list,
                     CModuleList* uninstall_list) {
  // This mirrors AddInstallRow: installed rows are never must and start ticked, and ui_type 2 is
  // the value that reroutes them to the install list.
  module->installed = true;
  module->must = false;
  module->statusMessage = IDS_INSTALLED;
  module->selected = 1;
  if (ui_type != 2) {
    uninstall_list->AddRow(module);
  } else if (simple_list) {
    module->cab.clear();
    install_list->AddRow(module);
  } else {
    DestroyModuleInfo(module);
  }
}

}  // namespace

int LoadModuleLists(const ParameterMap& parameters, int ui_type, CLogManager* log, CModuleList* install_list,
                    CModuleList* uninstall_list, SiteTrust* trust) {
  // The log is prepared before anything can fail, so every failure below can go through it. A null
  // log is simply skipped.
  if (log != NULL) log->Initialize(parameters);
  const std::string& site_guid = parameters.Get("siteguid");
  std::string url = SetupInfoUrl(parameters.Get("skellanurl"), parameters.Get("siteurl"),
                                 parameters.Get("skellanpluginpath"));

  // Until the envelope verifies, a site the machine pins may reach its
  // module server only.
  SitePins pins;
  *trust = BeginSiteCheck(site_guid, parameters.Get("skellanurl"), "[Skellan] ", &pins);
  // The trust is copied into the log after each check, so its reports follow the latest verdict.
  if (log != NULL) log->site_trust = *trust;
  // A refusal before the download is reported as a bad envelope signature with no downloaded text.
  if (trust->Refused()) {
    return ReportFailure(kFetchEnvelopeFailed, kEnvelopeBadSignature, log,
                         EnvelopeFormatReport(url, site_guid, std::string(), kEnvelopeBadSignature) +
                             SiteRefusalReportLine(*trust));
  }

  std::string downloaded;
  // Any nonzero transfer code becomes kFetchDownloadFailed for the caller, while the raw code
  // stays in the report.
  int code = DownloadToString(url, SetupInfoTransfer(parameters.Get("skellanurl")), NULL, 0, 0, &downloaded);
  if (code != 0) return ReportFailure(kFetchDownloadFailed, kSetupInfoUnreachable, log, EnvelopeDownloadReport(url, code));

  std::string script;
  code = OpenEnvelope(downloaded, site_guid, &script);
  // The second trust check needs the opened script, so it runs only after the envelope opened. A
  // refusal then discards the script.
  if (code == 0) {
    FinishSiteCheck(downloaded, site_guid, script, pins, "[Skellan] ", trust);
    if (log != NULL) log->site_trust = *trust;
    if (trust->Refused()) {
      script.clear();
      return ReportFailure(kFetchEnvelopeFailed, kEnvelopeBadSignature, log,
                           EnvelopeFormatReport(url, site_guid, downloaded, kEnvelopeBadSignature) +
                               SiteRefusalReportLine(*trust));
    }
  }
  // The envelope's own code becomes the log's result code, so the setup log tells envelope errors
  // apart while the caller sees only kFetchEnvelopeFailed.
  if (code != 0) return ReportFailure(kFetchEnvelopeFailed, code, log, EnvelopeFormatReport(url, site_guid, downloaded, code));

  ModuleChain rest = ParseSetupInfo(script);
  // A null chain after parsing is a format failure, even though the envelope opened.
  if (!rest) return ReportFailure(kFetchNoModule, kSetupInfoFormat, log, SetupInfoParseReport(url, script));

  const std::string& selection = parameters.Get("installappsel");
  std::string filter = PrepareModuleFilter(parameters.Get("individmoduleinfo"));
  // Only the exact text "1" turns simple_list on.
  bool simple_list = parameters.Get("simpleuiinit") == "1";
  EnvironmentInfo env = GatherEnvironment(parameters.Get("browserver"), parameters.Get("browserbit"));

  // Every record is owned by `rest`, `current` or a list at each moment.
  ServiceLookupSession services;
  LookupSession lookups;
  // Each pass takes the next module that applies to env off rest. The loop ends when no module is
  // left.
  while (ModuleChain current = NextApplicableModule(&rest, env)) {
    // Modules needing installation face the install filter, which also uses the selection. All
    // others face the uninstall filter only.
    if (NeedsInstallation(current->status)) {
      if (KeepForInstall(*current, selection, filter)) {
        // release() hands the record to the add function. A record that neither filter keeps is
        // freed along with current at the end of the pass.
        AddInstallRow(current.release(), ui_type, simple_list, install_list, uninstall_list);
      }
    } else if (KeepForUninstall(*current, filter)) {
      AddUninstallRow(current.release(), ui_type, simple_list, install_list, uninstall_list);
    }
  }
  return 0;
}

}  // namespace corvale
