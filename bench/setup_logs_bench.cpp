// corvale-logs reading an access log, beside `wc -l` counting the lines of
// the same file: both run as whole commands, and each is charged the CPU
// time (user and system) the kernel accounts to it, so the figure is the
// reader's cost per line against the least any reader of the file pays. The
// peak resident memory of each run is kept as a counter: it must not grow
// with the log (a 64 MiB and a 1 GiB log are read).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "admin/setup_log_query.h"

namespace corvale {
namespace {

// One access log per size, written once per process and removed at exit.
class LogFiles {
 public:
  ~LogFiles() {
    for (const auto& file : files_) std::remove(file.second.c_str());
  }
  const std::string& Get(int mib) {
    auto found = files_.find(mib);
    if (found != files_.end()) return found->second;
    lines_[mib] = 0;
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/corvale-logs-bench-" +
                       std::to_string(getpid()) + "-" + std::to_string(mib) + ".log";
    lines_[mib] = Write(path, static_cast<long long>(mib) * 1024 * 1024);
    return files_[mib] = path;
  }
  long long Lines(int mib) const { return lines_.at(mib); }

 private:
  // Setup logs of a few modules, machines, systems and browsers in the
  // operator guide's format, with package and page requests in the
  // combined format between them, as a site's log server sees them.
  static long long Write(const std::string& path, long long size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    const char* kSystems[] = {"Microsoft Windows 10", "Microsoft Windows 11", "Microsoft Windows 7"};
    const char* kBrowsers[] = {"chrome", "edge", "ie", "firefox"};
    const int kCodes[] = {0, 0, 0, 0, 3, 17, 5, 1};
    long long written = 0;
    long long n = 0;
    for (; written < size; ++n) {
      std::string line;
      if (n % 4 == 3) {
        line = "10.1." + std::to_string(n % 200) + "." + std::to_string(n % 251) +
               " - - [13/Dec/2026:08:" + std::to_string(10 + n % 50) + ":00 +0900] \"GET /pkg/module" +
               std::to_string(n % 7) + ".cab HTTP/1.1\" 200 1048576 \"-\" \"Mozilla/5.0 (Windows NT 10.0; "
               "Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36\"\n";
      } else {
        SetupLogQueryFields fields;
        fields.user_serial = std::to_string(1000000 + n % 5000);
        fields.browser_type = kBrowsers[n % 4];
        fields.browser_version = std::to_string(100 + n % 21) + ".0.6099.71";
        fields.user_agent =
            "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
            "Chrome/120.0.0.0 Safari/537.36";
        fields.os_type = kSystems[n % 3];
        fields.os_type_detail = fields.os_type + " Professional (build 19045), 64-bit";
        fields.product_version = "1.0.0.402";
        fields.site_url = "s01";
        fields.module_name = "Module" + std::to_string(n % 7);
        fields.module_version = "1.0.0." + std::to_string(n % 3);
        fields.result_code = kCodes[n % 8];
        fields.serial = "SERIAL-" + fields.user_serial;
        std::string query;
        BuildSetupLogQuery(fields, &query);
        line = "2026-12-13T08:" + std::to_string(10 + n % 50) + ":00+09:00 10.1.2.3 \"/setuplog?" + query +
               "\" 200\n";
      }
      std::fwrite(line.data(), 1, line.size(), file);
      written += static_cast<long long>(line.size());
    }
    std::fclose(file);
    return n;
  }

  std::map<int, std::string> files_;
  std::map<int, long long> lines_;
};

LogFiles& Files() {
  static LogFiles files;
  return files;
}

// Runs the command with its output discarded; the CPU seconds and the peak
// resident memory (KiB) the kernel accounted to it.
bool RunCommand(const char* program, const char* const* args, double* seconds, long* peak_kib) {
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    std::freopen("/dev/null", "w", stdout);
    execv(program, const_cast<char* const*>(args));
    _exit(127);
  }
  int status = 0;
  struct rusage usage = {};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  *seconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  *peak_kib = usage.ru_maxrss;
  return true;
}

void RunAndCount(benchmark::State& state, const char* program, const char* const* args, long long lines) {
  long peak = 0;
  for (auto _ : state) {
    double seconds = 0;
    long kib = 0;
    if (!RunCommand(program, args, &seconds, &kib)) {
      state.SkipWithError("the command failed");
      return;
    }
    state.SetIterationTime(seconds);
    if (kib > peak) peak = kib;
  }
  state.counters["peak_kib"] = static_cast<double>(peak);
  state.SetItemsProcessed(state.iterations() * lines);
}

void BM_CorvaleLogsCommand(benchmark::State& state) {
  const std::string& log = Files().Get(static_cast<int>(state.range(0)));
  const char* args[] = {CORVALE_LOGS_TOOL, "--format", "json", log.c_str(), nullptr};
  RunAndCount(state, CORVALE_LOGS_TOOL, args, Files().Lines(static_cast<int>(state.range(0))));
}

void BM_WcLinesCommand(benchmark::State& state) {
  const std::string& log = Files().Get(static_cast<int>(state.range(0)));
  const char* args[] = {"wc", "-l", log.c_str(), nullptr};
  RunAndCount(state, "/usr/bin/wc", args, Files().Lines(static_cast<int>(state.range(0))));
}

BENCHMARK(BM_CorvaleLogsCommand)->Arg(64)->Arg(1024)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WcLinesCommand)->Arg(64)->Arg(1024)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvale
