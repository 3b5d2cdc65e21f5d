// How long a page waits for the status list of a 200-module site, beside
// the bare download of the same sealed setup info: the library's own share
// of the wait (opening the envelope, parsing, looking up every module,
// writing the list) over what the network alone takes.
#include <windows.h>

#include <string>
#include <vector>

#include "bench/win/bench_support.h"
#include "core/win/http_download.h"
#include "tests/win/support/module_library.h"
#include "tests/win/support/test_server.h"

namespace corvale {
namespace bench {
namespace {

const int kModules = 200;
const int kRuns = 15;

double TimeStatusList(const test_support::ModuleLibrary& library) {
  std::string text;
  int length = 0;
  bool touched = false;
  Stopwatch watch;
  int result = library.CallText("GetAppsStatusList", &text, &length, &touched);
  double seconds = watch.Seconds();
  if (result != 0) Fail("GetAppsStatusList returned " + std::to_string(result));
  if (CountListEntries(text) != kModules) Fail("the list holds " + std::to_string(CountListEntries(text)) + " modules");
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

// Median seconds of the status list and of the bare download, in turns.
void Measure(const test_support::ModuleLibrary& library, const Site& site, double* list, double* download) {
  SetSiteProperties(library, site);
  // One untimed round warms the connection, the registry and the caches.
  TimeStatusList(library);
  TimeDownload(site);
  std::vector<double> lists;
  std::vector<double> downloads;
  for (int run = 0; run < kRuns; ++run) {
    lists.push_back(TimeStatusList(library));
    downloads.push_back(TimeDownload(site));
  }
  *list = Median(lists);
  *download = Median(downloads);
}

int Run() {
  test_support::TestServer server;
  std::string reason;
  if (!server.Load(&reason)) Fail(reason);
  test_support::ModuleLibrary library;
  if (!library.Loaded()) Fail("Corvale.dll did not load");

  // Every type, and every type but services: looking a service up goes
  // through the service manager, which costs far more than the registry.
  double list = 0;
  double download = 0;
  Site site = PublishSite(server, kModules, true);
  Measure(library, site, &list, &download);
  PrintResult("status_list_200", list * 1e3, "ms");
  PrintResult("envelope_download_200", download * 1e3, "ms");
  site = PublishSite(server, kModules, false);
  Measure(library, site, &list, &download);
  PrintResult("status_list_200_no_services", list * 1e3, "ms");
  PrintResult("envelope_download_200_no_services", download * 1e3, "ms");
  RemoveSite(kModules);
  return 0;
}

}  // namespace
}  // namespace bench
}  // namespace corvale

int main() { return corvale::bench::RunGuarded(corvale::bench::Run); }
