// Where the milliseconds of a status list go under Wine, per module type:
// sites of 200 modules of one type each (ActiveX controls, plug-ins,
// registry-located programs, bridge modules, services), and an independent
// mixed site without services (the four other types in equal parts), each
// with one module in eight present, timed beside the bare download of the
// same envelope in one process. Then the floors: single calls of the
// system services a module lookup is made of, timed in the same run.
#include <windows.h>
#include <psapi.h>

#include <string>
#include <vector>

#include "bench/win/bench_support.h"
#include "core/envelope.h"
#include "core/win/http_download.h"
#include "core/win/process_list.h"
#include "core/win/registry.h"
#include "core/win/service_control.h"
#include "core/win/version_resource.h"
#include "core/win/wide_text.h"
#include "tests/win/support/module_library.h"
#include "tests/win/support/test_files.h"
#include "tests/win/support/test_paths.h"
#include "tests/win/support/test_server.h"

namespace corvale {
namespace bench {
namespace {

const int kModules = 200;
const int kRuns = 9;
const int kPresentEvery = 8;
const char kSiteGuid[] = "{6b1d0c3e-5a2f-4e77-9c10-3d2e1f0a9b84}";
const char kPluginsKey[] = "Software\\MozillaPlugins";
const char kProgramsKey[] = "Software\\CorvaleBenchProfile";
const char kPontaraKey[] = "Software\\Tovarel\\Pontara";
const std::string kExtStatsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Ext\\Stats\\";
// A plug-in's MimeType as the fixture file declares it.
const char kFixtureMime[] = "application/x-corvale-single";

enum Kind { kControl, kPlugin, kProgram, kBridge, kService };
const char* const kKindNames[] = {"controls", "plugins", "programs", "bridge", "services"};

std::string Number(int value) {
  char text[16];
  wsprintfA(text, "%03d", value);
  return text;
}

std::string ControlClass(int index) { return "{C0B1B2C3-0000-4000-8000-000000000" + Number(index) + "}"; }

// Each present module has a file of its own: a copy of the fixture with a
// version resource (and a MimeType), in a folder with a blank in its name.
struct Files {
  std::string folder;
  std::string source;
  std::string For(int index) const { return folder + "\\module " + Number(index) + ".dll"; }
};

Files PrepareFiles() {
  Files files;
  files.folder = test_support::BinaryDirectory() + "\\bench profile";
  files.source = test_support::BinaryDirectory() + "\\fixtures\\version_single.dll";
  CreateDirectoryW(ToWide(files.folder).c_str(), NULL);
  for (int i = 0; i < kModules; i += kPresentEvery) {
    if (!CopyFileW(ToWide(files.source).c_str(), ToWide(files.For(i)).c_str(), FALSE)) {
      Fail("the fixture " + files.source + " could not be copied");
    }
  }
  return files;
}

void RemoveFiles(const Files& files) {
  for (int i = 0; i < kModules; i += kPresentEvery) DeleteFileW(ToWide(files.For(i)).c_str());
  RemoveDirectoryW(ToWide(files.folder).c_str());
}

Kind KindOf(const std::vector<Kind>& kinds, int index) { return kinds[index % kinds.size()]; }

std::string Identification(Kind kind, int index, bool present) {
  switch (kind) {
    case kControl:
      return ControlClass(index);
    case kPlugin:
      return present ? kFixtureMime : "application/x-corvale-profile-" + Number(index);
    case kProgram:
      return "APPLICATION2:HKLM;" + std::string(kProgramsKey) + ";Tool" + Number(index);
    case kBridge:
      return "PONTARA:corvale;benchprofile" + Number(index);
    default:
      return "APPLICATION:CorvaleProfileSvc" + Number(index);
  }
}

// Registers (or with `install` false removes) the present modules.
void Register(const std::vector<Kind>& kinds, const Files& files, bool install) {
  for (int i = 0; i < kModules; i += kPresentEvery) {
    const std::string file = files.For(i);
    switch (KindOf(kinds, i)) {
      case kControl:
        // Registered, and allowed on every site in Internet Explorer.
        if (install) {
          RegWriteString(HKEY_CLASSES_ROOT, "CLSID\\" + ControlClass(i) + "\\InprocServer32", "", file, 0);
          RegKeyExists(HKEY_CURRENT_USER, kExtStatsKey + ControlClass(i) + "\\iexplore\\AllowedDomains\\*", 0, true);
        } else {
          RegDeleteTree(HKEY_CLASSES_ROOT, "CLSID\\" + ControlClass(i), 0);
          RegDeleteTree(HKEY_CURRENT_USER, kExtStatsKey + ControlClass(i), 0);
        }
        break;
      case kPlugin:
        if (install) {
          RegWriteString(HKEY_CURRENT_USER, std::string(kPluginsKey) + "\\@corvale/profile" + Number(i), "Path", file, 0);
        } else {
          RegDeleteTree(HKEY_CURRENT_USER, std::string(kPluginsKey) + "\\@corvale/profile" + Number(i), 0);
        }
        break;
      case kProgram:
        if (install) RegWriteString(HKEY_LOCAL_MACHINE, kProgramsKey, "Tool" + Number(i), file, 0);
        break;
      case kBridge:
        if (install) {
          RegWriteString(HKEY_LOCAL_MACHINE, std::string(kPontaraKey) + "\\benchprofile" + Number(i), "", file, 0);
        } else {
          RegDeleteTree(HKEY_LOCAL_MACHINE, std::string(kPontaraKey) + "\\benchprofile" + Number(i), 0);
        }
        break;
      default:
        break;  // services stay absent: creating 25 would measure the service manager's writes
    }
  }
  if (!install) RegDeleteTree(HKEY_LOCAL_MACHINE, kProgramsKey, 0);
}

Site Publish(const test_support::TestServer& server, const std::string& site_id, const std::vector<Kind>& kinds) {
  Site site;
  site.server_url = server.Url("/benchprofile/");
  site.site_id = site_id;
  site.envelope_url = site.server_url + "file/script/" + site_id + "_setupinfo.xml.enc";
  site.module_count = kModules;
  std::string xml = "<?xml version=\"1.0\" encoding=\"euc-kr\"?>\n<SetupInfo>\n";
  for (int i = 0; i < kModules; ++i) {
    std::string id = "p" + Number(i);
    xml += "  <Module id=\"" + id + "\" name=\"Profile Module " + Number(i) + "\" version=\"1.2.0.0\" cab=\"" +
           site.server_url + "pkg/" + id + ".cab\" cab2=\"\" option=\"\" must=\"N\" clsid=\"" +
           Identification(KindOf(kinds, i), i, i % kPresentEvery == 0) +
           "\" hash=\"\" helpurl=\"\">\n"
           "    <Condition type=\"os\" version=\"windows[xp-]\" bit=\"32;64\"/>\n"
           "    <Condition type=\"browser\" version=\"chrome[60-]\" bit=\"32\" language=\"ko\"/>\n"
           "  </Module>\n";
  }
  xml += "</SetupInfo>\n";
  site.envelope = test_support::SealSetupInfo(xml, kSiteGuid, false, site_id + "_site");
  if (site.envelope.empty()) Fail("corvale-seal did not seal " + site_id);
  if (!server.WriteDocument("benchprofile/file/script/" + site_id + "_setupinfo.xml.enc", site.envelope)) {
    Fail("the site " + site_id + " could not be published");
  }
  return site;
}

int CountPresent(const std::string& document) {
  int count = 0;
  for (size_t at = document.find("\"status\":\""); at != std::string::npos; at = document.find("\"status\":\"", at + 1)) {
    if (document.compare(at + 10, 13, "not installed") != 0) ++count;
  }
  return count;
}

double TimeList(const test_support::ModuleLibrary& library, int expected_present, const std::string& what) {
  std::string text;
  int length = 0;
  bool touched = false;
  Stopwatch watch;
  int result = library.CallText("GetAppsStatusList", &text, &length, &touched);
  double seconds = watch.Seconds();
  if (result != 0) Fail(what + ": GetAppsStatusList returned " + std::to_string(result));
  if (CountListEntries(text) != kModules) Fail(what + ": the list holds " + std::to_string(CountListEntries(text)));
  if (expected_present >= 0 && CountPresent(text) != expected_present) {
    Fail(what + ": " + std::to_string(CountPresent(text)) + " modules found, " + std::to_string(expected_present) +
         " present");
  }
  return seconds;
}

double TimeDownload(const Site& site) {
  std::string body;
  Stopwatch watch;
  int result = DownloadToString(site.envelope_url, NULL, 0, 0, &body);
  double seconds = watch.Seconds();
  if (result != 0 || body != site.envelope) Fail("the envelope download failed: " + std::to_string(result));
  return seconds;
}

// The site's list and its download, medians of kRuns in turns after one
// untimed round, printed as "<key>" and "<key>_download" in ms.
void Measure(const test_support::ModuleLibrary& library, const Site& site, int expected_present, const std::string& key) {
  SetSiteProperties(library, site);
  TimeList(library, expected_present, key);
  TimeDownload(site);
  std::vector<double> lists;
  std::vector<double> downloads;
  for (int run = 0; run < kRuns; ++run) {
    lists.push_back(TimeList(library, expected_present, key));
    downloads.push_back(TimeDownload(site));
  }
  PrintResult(key, Median(lists) * 1e3, "ms");
  PrintResult(key + "_download", Median(downloads) * 1e3, "ms");
}

// Median microseconds of one call of `call`, over enough calls to time.
template <typename Call>
double MicrosecondsPerCall(Call call) {
  const int kCalls = 200;
  std::vector<double> rounds;
  for (int round = 0; round < 5; ++round) {
    Stopwatch watch;
    for (int i = 0; i < kCalls; ++i) call(i);
    rounds.push_back(watch.Seconds() * 1e6 / kCalls);
  }
  return Median(rounds);
}

void MeasureFloors(const Files& files) {
  PrintResult("floor_registry_absent_key",
              MicrosecondsPerCall([](int i) {
                RegReadString(HKEY_CLASSES_ROOT, "CLSID\\" + ControlClass(1000 + i % 7) + "\\InprocServer32", "", 0);
              }),
              "us");
  PrintResult("floor_registry_hkcr_present_value",
              MicrosecondsPerCall([](int) {
                RegReadString(HKEY_CLASSES_ROOT, "CLSID\\" + ControlClass(0) + "\\InprocServer32", "", 0);
              }),
              "us");
  PrintResult("floor_registry_hklm_present_value", MicrosecondsPerCall([](int) {
                RegReadString(HKEY_LOCAL_MACHINE, kProgramsKey, "Tool000", 0);
              }),
              "us");
  const std::string file = files.For(0);
  PrintResult("floor_version_resource", MicrosecondsPerCall([&file](int) {
                ReadVersionResource(file, kProductVersionItem);
              }),
              "us");
  PrintResult("floor_file_attributes", MicrosecondsPerCall([&file](int) {
                GetFileAttributesW(ToWide(file).c_str());
              }),
              "us");
  PrintResult("floor_process_list", MicrosecondsPerCall([](int) { IsProcessRunning("c:\\no such\\program.exe"); }),
              "us");
  PrintResult("floor_service_manager_connection", MicrosecondsPerCall([](int) {
                SC_HANDLE manager = OpenSCManagerW(NULL, NULL, SC_MANAGER_CONNECT);
                if (manager != NULL) CloseServiceHandle(manager);
              }),
              "us");
  {
    ServiceLookupSession session;
    PrintResult("floor_service_lookup_on_held_connection",
                MicrosecondsPerCall([](int i) { ServiceProgramPath("CorvaleProfileSvc" + Number(i % 7)); }), "us");
  }
}

int Run() {
  test_support::TestServer server;
  std::string reason;
  if (!server.Load(&reason)) Fail(reason);
  test_support::ModuleLibrary library;
  if (!library.Loaded()) Fail("Corvale.dll did not load");
  Files files = PrepareFiles();

  const int present = kModules / kPresentEvery;
  // The independent site: four types in equal parts, one in eight present.
  const std::vector<Kind> mixed = {kControl, kPlugin, kProgram, kBridge};
  {
    // Present modules are those at multiples of 8, which fall on controls
    // only with four kinds in turn; the mixed site therefore takes its
    // kinds in blocks of eight, two blocks of each in turn.
    std::vector<Kind> blocks;
    for (int i = 0; i < kModules; ++i) blocks.push_back(mixed[(i / kPresentEvery) % mixed.size()]);
    Register(blocks, files, true);
    Site site = Publish(server, "profilemixed", blocks);
    Measure(library, site, present, "profile_mixed");
    Register(blocks, files, false);
  }
  for (Kind kind : {kControl, kPlugin, kProgram, kBridge, kService}) {
    std::vector<Kind> kinds = {kind};
    Register(kinds, files, true);
    Site site = Publish(server, std::string("profile") + kKindNames[kind], kinds);
    Measure(library, site, kind == kService ? 0 : present, std::string("profile_") + kKindNames[kind]);
    Register(kinds, files, false);
  }
  {
    std::vector<Kind> kinds = {kControl, kProgram};
    Register(kinds, files, true);
    MeasureFloors(files);
    Register(kinds, files, false);
  }
  RemoveFiles(files);
  return 0;
}

}  // namespace
}  // namespace bench
}  // namespace corvale

int main() { return corvale::bench::RunGuarded(corvale::bench::Run); }
