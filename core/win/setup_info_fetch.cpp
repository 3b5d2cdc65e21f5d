/*
 * Fetches a site's setup info and keeps the modules that apply. It verifies the server URL and
 * checks the site's pinned keys, then downloads the envelope, opens it and checks the operator
 * signature. Next it parses the module list and keeps only the modules that apply to this machine.
 * Every failure returns the fresh empty record with fetchResult naming the stage that failed, most
 * after a message box report. Trust passes from BeginSiteCheck to FinishSiteCheck through the
 * shared pins and is remembered per site when the site is pinned.
 */
#include "core/win/setup_info_fetch.h"

#include <windows.h>

#include <cstdio>

#include "core/envelope.h"
#include "core/report_text.h"
#include "core/setup_info.h"
#include "core/setup_info_url.h"
#include "core/win/environment_facts.h"
#include "core/win/http_download.h"
#include "core/win/module_status.h"
#include "core/win/service_control.h"
#include "core/win/site_keys.h"

namespace corvale {

namespace {

std::string CodeText(int code) {
  char text[16];
  // Sixteen bytes hold any 32-bit int in decimal, with its sign and terminator.
  std::snprintf(text, sizeof(text), "%d", code);
  return text;
}

void ShowReport(const std::string& report) { MessageBoxA(NULL, report.c_str(), "Corvale", MB_OK); }

std::string Reported(const std::string& text) { return QuotedForReport(text, kReportedTextLimit); }

const char kDebugPrefix[] = "[Corvale] ";

std::string FormatReport(const std::string& url, const std::string& downloaded, int code, const SiteTrust& trust) {
  return "  * ENC XML Format Error\n  * URL : " + url + "\n  * DownLoaded : " + Reported(downloaded) +
         "\n  * Error : " + CodeText(code) + SiteRefusalReportLine(trust);
}

// Takes ownership of the record, sets its code and hands it back.
ModuleChain Outcome(ModuleChain result, int code) {
  result->fetchResult = code;
  return result;
}

}  // namespace

ModuleChain FetchSetupInfo(const SetupInfoRequest& request) {
  // The record is made before any check so that every failure path can carry its code.
  ModuleChain result(CreateModuleInfo());
  if (!result) return result;
  if (!VerifyServerUrl(request.server_url, request.domain_hash)) return Outcome(std::move(result), kFetchServerMismatch);

  std::string url = SetupInfoUrl(request.server_url, request.site_id, request.setup_info_path);
  // A site the machine pins (or refuses by policy) is checked before
  // anything is fetched from it.
  SitePins pins;
  SiteTrust trust = BeginSiteCheck(request.site_guid, request.server_url, kDebugPrefix, &pins);
  // A refusal before downloading is reported as a bad signature, and remembering non-verified
  // trust erases any earlier entry for the site.
  if (trust.Refused()) {
    RememberSiteTrust(request.site_guid, trust);
    ShowReport(FormatReport(url, std::string(), kEnvelopeBadSignature, trust));
    return Outcome(std::move(result), kFetchEnvelopeFailed);
  }
  std::string downloaded;
  int code = DownloadToString(url, SetupInfoTransfer(request.server_url), NULL, 0, 0, &downloaded);
  if (code != 0) {
    ShowReport("  * ENC XML DownLoad Error\n  * URL : " + url + "\n  * Error : " + CodeText(code));
    return Outcome(std::move(result), kFetchDownloadFailed);
  }

  std::string script;
  code = OpenEnvelope(downloaded, request.site_guid, &script);
  if (code == 0) {
    FinishSiteCheck(downloaded, request.site_guid, script, pins, kDebugPrefix, &trust);
    // The envelope opened, but the operator check refused it, so it is handled below as a
    // signature failure.
    if (trust.Refused()) code = kEnvelopeBadSignature;
    if (trust.pinned) RememberSiteTrust(request.site_guid, trust);
  }
  if (code != 0) {
    // The decoded script is discarded so nothing from a refused or broken envelope is kept.
    script.clear();
    if (trust.pinned) RememberSiteTrust(request.site_guid, trust);
    ShowReport(FormatReport(url, downloaded, code, trust));
    return Outcome(std::move(result), kFetchEnvelopeFailed);
  }

  ModuleChain parsed = ParseSetupInfo(script);
  if (!parsed) {
    ShowReport("  * ENC XML GetModule Error\n  * URL : " + url + "\n  * XML : " + Reported(script));
    return Outcome(std::move(result), kFetchNoModule);
  }

  // Set before filtering so that, if no module applies, the returned record says so.
  result->fetchResult = kFetchNothingApplies;
  EnvironmentInfo env = GatherEnvironment(request.user_agent, request.platform);

  // Keep the applicable records in document order; free the others.
  ModuleChain rest = std::move(parsed);
  ModuleChain kept;
  ModuleInfo* last = NULL;
  // One service manager connection serves every service lookup made while filtering; it closes
  // when the function returns.
  ServiceLookupSession services;
  // NextApplicableModule takes records off `rest`. Each kept record goes on at the tail, so
  // document order holds.
  while (ModuleChain current = NextApplicableModule(&rest, env)) {
    ModuleInfo* record = current.release();
    if (last == NULL) {
      kept.reset(record);
    } else {
      last->next = record;
    }
    last = record;
  }
  // If no module applied, the stand-alone record carrying kFetchNothingApplies is returned.
  if (!kept) return result;
  return kept;
}

}  // namespace corvale
