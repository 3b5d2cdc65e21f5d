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

double TimeStatusList(const testing::ModuleLibrary& library) {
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

int Run() {
  testing::TestServer server;
  std::string reason;
  if (!server.Load(&reason)) Fail(reason);
  Site site = PublishSite(server, kModules);
  testing::ModuleLibrary library;
  if (!library.Loaded()) Fail("Corvale.dll did not load");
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
  RemoveSite(kModules);
  PrintResult("status_list_200", Median(lists) * 1e3, "ms");
  PrintResult("envelope_download_200", Median(downloads) * 1e3, "ms");
  PrintResult("envelope_bytes_200", static_cast<double>(site.envelope.size()), "B");
  return 0;
}

}  // namespace
}  // namespace bench
}  // namespace corvale

int main() {
  try {
    return corvale::bench::Run();
  } catch (const std::exception& e) {
    corvale::bench::Fail(e.what());
  }
}
