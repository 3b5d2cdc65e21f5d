// Peak memory of a status list for 200 modules and of a large package
// install (download, save, digest check), each taken in a process of its
// own and set against a process that only loads the library, or does
// nothing at all.
//   corvale_win_peak_memory_bench.exe [package MiB]      all figures (default 100 MiB)
//   corvale_win_peak_memory_bench.exe --child MODE ...   one measured process
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "admin/parameter_map.h"
#include "admin/win/module_installer.h"
#include "admin/win/working_folder.h"
#include "bench/win/bench_support.h"
#include "core/hex_digest.h"
#include "core/sha256.h"
#include "core/win/wide_text.h"
#include "tests/win/support/child_process.h"
#include "tests/win/support/module_library.h"
#include "tests/win/support/test_paths.h"
#include "tests/win/support/test_server.h"

namespace corvale {
namespace bench {
namespace {

// The same count sets the size of the published site, the entry count the status-list child
// insists on, and what RemoveSite clears, so all three stay in step.
const int kModules = 200;
// Each figure is the middle one of three separate child processes, so one slow or bloated run does
// not set the figure.
const int kRuns = 3;
const double kMiB = 1024.0 * 1024.0;

// The process's own peak, printed as "peak|<working set>|<pagefile>".
int PrintPeak() {
  PROCESS_MEMORY_COUNTERS counters;
  ZeroMemory(&counters, sizeof(counters));
  // GetProcessMemoryInfo needs cb set to the structure's size before the call.
  counters.cb = sizeof(counters);
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) Fail("no memory counters");
  // PeakOf parses exactly this "peak|%lu|%lu" line from the child's output, so the format here and
  // the sscanf there must change together.
  std::printf("peak|%lu|%lu\n", static_cast<unsigned long>(counters.PeakWorkingSetSize),
              static_cast<unsigned long>(counters.PeakPagefileUsage));
  return 0;
}

int StatusListChild(const std::string& server_url, const std::string& site_id) {
  test_support::ModuleLibrary library;
  if (!library.Loaded()) Fail("Corvale.dll did not load");
  Site site;
  site.server_url = server_url;
  site.site_id = site_id;
  SetSiteProperties(library, site);
  std::string text;
  int length = 0;
  bool touched = false;
  if (library.CallText("GetAppsStatusList", &text, &length, &touched) != 0) Fail("GetAppsStatusList failed");
  // The peak is printed only after a complete list of every published module, so a short or failed
  // list can never pass as a low figure.
  if (CountListEntries(text) != kModules) Fail("the list is incomplete");
  return PrintPeak();
}

int PackageChild(const std::string& server_url, const std::string& package, const std::string& hash) {
  // Each package child works in its own fresh folder under bench_memory beside the binaries;
  // CreateDirectoryW's result is ignored, so an already existing base folder is fine.
  std::wstring base = ToWide(test_support::BinaryDirectory() + "\\bench_memory");
  CreateDirectoryW(base.c_str(), NULL);
  std::wstring folder = CreateWorkingFolderIn(base);
  ParameterMap parameters;
  ParseParameterString("cu=" + server_url, &parameters);
  ModuleInfo module;
  module.name = "large package";
  module.version = "1.0.0.0";
  module.cab = package;
  module.hash = hash;
  module.clsid = "application/x-corvale-large";
  module.status = 1;
  int installed = InstallModule(&module, folder, parameters, nullptr);
  // The working folder goes before the result is checked, so a failed install leaves nothing
  // behind either.
  DeleteWorkingFolder(folder);
  if (installed != 1) Fail("the package install failed");
  return PrintPeak();
}

int Child(int argc, char** argv) {
  const std::string mode = argv[2];
  // The idle and library modes give the baselines: a process doing nothing and one that only loads
  // the library, against which the list and package peaks are read.
  if (mode == "idle") return PrintPeak();
  if (mode == "library") {
    test_support::ModuleLibrary library;
    if (!library.Loaded()) Fail("Corvale.dll did not load");
    return PrintPeak();
  }
  // A mode with the wrong number of arguments falls through to the unknown-mode failure:
  // status-list needs two after it (argc 5), package three (argc 6).
  if (mode == "status-list" && argc == 5) return StatusListChild(argv[3], argv[4]);
  if (mode == "package" && argc == 6) return PackageChild(argv[3], argv[4], argv[5]);
  Fail("unknown child mode " + mode);
}

// Median peak working set, in bytes, of `kRuns` child processes.
double PeakOf(const std::string& arguments) {
  char self[MAX_PATH + 1] = {0};
  // Children are this same executable started again with --child, so the parent and the measured
  // processes always match.
  GetModuleFileNameA(NULL, self, MAX_PATH);
  std::vector<double> peaks;
  for (int run = 0; run < kRuns; ++run) {
    int exit_code = -1;
    std::string output =
        test_support::RunWithInput("\"" + std::string(self) + "\" --child " + arguments, "", 600000, &exit_code);
    unsigned long working_set = 0;
    unsigned long pagefile = 0;
    // The peak line is searched for anywhere in the output, so any text a child prints before it
    // does no harm.
    size_t at = output.find("peak|");
    if (exit_code != 0 || at == std::string::npos ||
        std::sscanf(output.c_str() + at, "peak|%lu|%lu", &working_set, &pagefile) != 2) {
      Fail("child " + arguments + " failed (" + std::to_string(exit_code) + "): " + output);
    }
    // Only the peak working set enters the median; the pagefile figure is parsed but not kept.
    peaks.push_back(static_cast<double>(working_set));
  }
  return Median(peaks);
}

// Writes `mib` MiB of reproducible bytes below the server's docroot, a
// piece at a time (a 32-bit process has no room for large ones whole), and
// returns their SHA-256 digest in hex.
std::string PublishPackage(const test_support::TestServer& server, const std::string& relative, int mib) {
  if (!server.WriteDocument(relative, "")) Fail("could not publish " + relative);
  char dir[MAX_PATH + 1] = {0};
  GetEnvironmentVariableA("CORVALE_TEST_SERVER", dir, MAX_PATH);
  // For example, a variable of "/srv/t" and relative "bench/pkg/large_100.dat" give
  // "Z:\srv\t\www\bench\pkg\large_100.dat" once the slashes are turned round below.
  std::string path = std::string("Z:") + dir + "/www/" + relative;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == NULL) Fail("could not open " + path);
  Sha256Context digest;
  // One 1 MiB buffer is refilled for every MiB, so the parent holds one MiB whatever the package
  // size.
  std::string piece(1024 * 1024, '\0');
  // A fixed seed and a linear congruential step make the same size give the same bytes and the
  // same digest on every run; each byte takes bits 16 to 23 of the state, which wraps modulo 2^32.
  unsigned state = 7;
  for (int n = 0; n < mib; ++n) {
    for (char& byte : piece) {
      state = state * 1103515245u + 12345u;
      byte = static_cast<char>(state >> 16);
    }
    digest.Update(piece.data(), piece.size());
    if (std::fwrite(piece.data(), 1, piece.size(), file) != piece.size()) Fail("could not write " + path);
  }
  if (std::fclose(file) != 0) Fail("could not write " + path);
  unsigned char bytes[kSha256DigestSize];
  digest.Finish(bytes);
  return HexDigest(bytes, sizeof(bytes));
}

int Parent(int package_mib) {
  test_support::TestServer server;
  std::string reason;
  if (!server.Load(&reason)) Fail(reason);
  // True publishes modules of every type, services included.
  Site site = PublishSite(server, kModules, true);
  const std::string package = "pkg/large_" + std::to_string(package_mib) + ".dat";
  const std::string hash = PublishPackage(server, "bench/" + package, package_mib);

  const std::string size = std::to_string(package_mib);
  PrintResult("peak_idle", PeakOf("idle") / kMiB, "MiB");
  PrintResult("peak_library", PeakOf("library") / kMiB, "MiB");
  PrintResult("peak_status_list_200", PeakOf("status-list " + site.server_url + " " + site.site_id) / kMiB, "MiB");
  PrintResult("peak_package_" + size + "m", PeakOf("package " + site.server_url + " " + package + " " + hash) / kMiB,
              "MiB");
  RemoveSite(kModules);
  return 0;
}

}  // namespace
}  // namespace bench
}  // namespace corvale

int main(int argc, char** argv) {
  return corvale::bench::RunGuarded([argc, argv]() {
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) return corvale::bench::Child(argc, argv);
    // With no argument the package is 100 MiB; a non-numeric argument makes atoi return 0, giving
    // an empty package.
    return corvale::bench::Parent(argc > 1 ? std::atoi(argv[1]) : 100);
  });
}
