// What the Windows-side benchmark programs share: a wall-clock stopwatch,
// medians, the result lines scripts/bench.sh reads, and the 200-module site
// they publish on the benchmark server.
#ifndef CORVALE_BENCH_WIN_BENCH_SUPPORT_H
#define CORVALE_BENCH_WIN_BENCH_SUPPORT_H

#include <windows.h>

#include <exception>
#include <string>
#include <vector>

namespace corvale {

namespace test_support {
class ModuleLibrary;
class TestServer;
}  // namespace test_support

namespace bench {

// Seconds since construction, from QueryPerformanceCounter: these figures
// include network and process start-up, so wall time is what counts.
class Stopwatch {
 public:
  Stopwatch();
  double Seconds() const;

 private:
  LARGE_INTEGER start_;
  LARGE_INTEGER frequency_;
};

double Median(std::vector<double> values);

// One line "result|<key>|<value>|<unit>" on standard output.
void PrintResult(const std::string& key, double value, const char* unit);

// A failure that makes the figures meaningless: printed to standard error,
// and the program ends with exit code 1.
[[noreturn]] void Fail(const std::string& what);

// Runs a benchmark's body; an exception from it fails the program too.
template <typename Body>
int RunGuarded(Body body) {
  try {
    return body();
  } catch (const std::exception& e) {
    Fail(e.what());
  }
}

// The site the status-list figures are taken on: `count` modules of every
// type (ActiveX controls, plug-ins, services, registry-located programs,
// bridge modules; or all but services), sealed with the operator's tool and
// published where the library looks for it. Every fourth ActiveX control is
// registered (with Corvale.dll as its file, for a version resource to read),
// the rest are missing. Undone by RemoveSite.
struct Site {
  std::string server_url;  // ends with "/"
  std::string site_id;
  std::string envelope_url;
  std::string envelope;
  int module_count = 0;
};
Site PublishSite(const test_support::TestServer& server, int count, bool services);
void RemoveSite(int count);

// Gives the library the page properties of `site`, as a page would.
void SetSiteProperties(const test_support::ModuleLibrary& library, const Site& site);

// Modules in a status-list document: its "identify" members.
int CountListEntries(const std::string& document);

}  // namespace bench
}  // namespace corvale

#endif
