/*
 * Builds and tears down the site that the Windows benchmarks measure. SiteXml writes a setup info
 * of `count` modules whose identification rotates through the module types. PublishSite seals that
 * text, writes the envelope to the test server and registers every twentieth control class under
 * HKEY_CLASSES_ROOT. RemoveSite, given the same count, deletes those keys. SetSiteProperties hands
 * a library the site's page properties, including a DOMAINHASH taken from the server URL.
 * Stopwatch, Median, PrintResult and Fail supply timing and the "result|" lines, and any failure
 * ends the process with exit code 1.
 */
#include "bench/win/bench_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/envelope.h"
#include "core/win/registry.h"
#include "tests/win/support/module_library.h"
#include "tests/win/support/test_files.h"
#include "tests/win/support/test_paths.h"
#include "tests/win/support/test_server.h"

namespace corvale {
namespace bench {

namespace {

const char kSiteGuid[] = "{6b1d0c3e-5a2f-4e77-9c10-3d2e1f0a9b84}";
const char kUserAgent[] =
    "Mozilla/5.0 (Windows NT 6.1) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.6099.71 Safari/537.36";

// "%0*d" pads with zeros up to `width` but never cuts: Number(7, 3) is "007" and Number(1234, 3)
// is "1234".
std::string Number(int value, int width) {
  char text[32];
  std::snprintf(text, sizeof(text), "%0*d", width, value);
  return text;
}

// Twelve digits fill the class id's last group, so ControlClass(5) is
// "{C0B1B2C3-0000-4000-8000-000000000005}" and each index gets its own class.
std::string ControlClass(int index) { return "{C0B1B2C3-0000-4000-8000-" + Number(index, 12) + "}"; }

// The module's identification by type, in turn; without services the
// other four types take turns.
std::string Identification(int index, bool services) {
  // Without services, index % 4 picks from this table and case 2 is never reached. Index 6 gives 6
  // % 4 = 2, which maps to case 3, the APPLICATION2 registry form. With services, index 7 gives 7
  // % 5 = 2, the APPLICATION service form.
  static const int kWithoutServices[] = {0, 1, 3, 4};
  switch (services ? index % 5 : kWithoutServices[index % 4]) {
    case 0:
      return ControlClass(index);
    case 1:
      return "application/x-corvale-bench-" + Number(index, 3);
    case 2:
      return "APPLICATION:CorvaleBenchSvc" + Number(index, 3);
    case 3:
      return "APPLICATION2:HKLM;Software\\CorvaleBench;Tool" + Number(index, 3);
    default:
      return "PONTARA:corvale;bench" + Number(index, 3);
  }
}

std::string SiteXml(const std::string& server_url, int count, bool services) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"euc-kr\"?>\n<SetupInfo>\n";
  for (int i = 0; i < count; ++i) {
    std::string id = "b" + Number(i, 3);
    // Each module gets id "b" plus three digits, version "1.2.<i % 7>.0", must "Y" for every third
    // index starting at 0, and a cab URL below server_url.
    xml += "  <Module id=\"" + id + "\" name=\"Bench Module " + Number(i, 3) + "\" version=\"1.2." +
           std::to_string(i % 7) + ".0\" cab=\"" + server_url + "pkg/" + id + ".cab\" cab2=\"\" option=\"\" must=\"" +
           (i % 3 == 0 ? "Y" : "N") + "\" clsid=\"" + Identification(i, services) +
           "\" hash=\"\" helpurl=\"\">\n"
           "    <Condition type=\"os\" version=\"windows[xp-]\" bit=\"32;64\"/>\n"
           "    <Condition type=\"browser\" version=\"chrome[60-]\" bit=\"32\" language=\"ko\"/>\n"
           "  </Module>\n";
  }
  return xml + "</SetupInfo>\n";
}

}  // namespace

Stopwatch::Stopwatch() {
  // The counter frequency is fixed at boot, so it is read once and every later Seconds call reuses
  // it.
  QueryPerformanceFrequency(&frequency_);
  QueryPerformanceCounter(&start_);
}

double Stopwatch::Seconds() const {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  // The tick difference divided by ticks per second; nothing resets start_, so each call measures
  // from construction.
  return static_cast<double>(now.QuadPart - start_.QuadPart) / static_cast<double>(frequency_.QuadPart);
}

// Taking the vector by value lets the sort leave the caller's order alone. An empty vector gives
// 0, and an even count averages the two middle values: {3, 1, 4, 2} sorts to 1, 2, 3, 4 and gives
// (2 + 3) / 2 = 2.5.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void PrintResult(const std::string& key, double value, const char* unit) {
  // %.6g keeps six significant digits. The flush sends each line out at once when standard output
  // is a pipe, instead of when the buffer fills.
  std::printf("result|%s|%.6g|%s\n", key.c_str(), value, unit);
  std::fflush(stdout);
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "bench: %s\n", what.c_str());
  // std::exit does not unwind the stack, so registry keys that PublishSite has already written
  // stay in place.
  std::exit(1);
}

Site PublishSite(const test_support::TestServer& server, int count, bool services) {
  Site site;
  site.server_url = server.Url("/bench/");
  // The two variants get different site ids, so their envelopes and SITEID properties never
  // collide.
  site.site_id = services ? "bench" : "benchns";
  site.envelope_url = site.server_url + "file/script/" + site.site_id + "_setupinfo.xml.enc";
  site.module_count = count;
  site.envelope =
      test_support::SealSetupInfo(SiteXml(site.server_url, count, services), kSiteGuid, false, site.site_id + "_site");
  if (site.envelope.empty()) Fail("corvale-seal did not seal the site");
  // This path repeats envelope_url after server_url's "/bench/" prefix, so the document and the
  // URL name the same file.
  if (!server.WriteDocument("bench/file/script/" + site.site_id + "_setupinfo.xml.enc", site.envelope)) {
    Fail("the site could not be published");
  }
  // Every fourth control is installed: indexes 0, 20, 40... are controls
  // with or without services.
  const std::string file = test_support::BinaryDirectory() + "\\Corvale.dll";
  for (int i = 0; i < count; i += 20) {
    // Only the default value of InprocServer32 is written, pointing at Corvale.dll. A nonzero
    // return ends the program.
    if (RegWriteString(HKEY_CLASSES_ROOT, "CLSID\\" + ControlClass(i) + "\\InprocServer32", "", file, 0) != 0) {
      Fail("a control could not be registered");
    }
  }
  return site;
}

void RemoveSite(int count) {
  // This walks the same indexes as PublishSite, so `count` must match. Return values are ignored,
  // so keys that are already gone do not fail the run.
  for (int i = 0; i < count; i += 20) RegDeleteTree(HKEY_CLASSES_ROOT, "CLSID\\" + ControlClass(i), 0);
}

void SetSiteProperties(const test_support::ModuleLibrary& library, const Site& site) {
  std::string hash;
  // DOMAINHASH is derived from server_url itself; if no signature can be made, the run ends before
  // any property is set.
  if (MakeVerifyURLSignature(site.server_url, &hash) != 0) Fail("no DOMAINHASH for " + site.server_url);
  library.SetProperty("SKELLANURL", site.server_url.c_str());
  library.SetProperty("DOMAINHASH", hash.c_str());
  library.SetProperty("SITEID", site.site_id.c_str());
  library.SetProperty("SITEGUID", kSiteGuid);
  library.SetProperty("BROWSERUSERAGENT", kUserAgent);
  library.SetProperty("BROWSERPLATFORM", "Win32");
}

int CountListEntries(const std::string& document) {
  int count = 0;
  // This counts the text "\"identify\":" without parsing the JSON. Each search restarts one
  // character past the last match, and a document without entries gives 0.
  for (size_t at = document.find("\"identify\":"); at != std::string::npos;
       at = document.find("\"identify\":", at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace bench
}  // namespace corvale
