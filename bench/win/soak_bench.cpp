// The library lives as long as the browser: one process that loads the
// bridge plug-in as the host framework does (Initialize, OnLoad, page calls
// through HandleCall, replies given back to Free) and runs many rounds of
// what pages ask, against a 50-module site of every type on nginx. It reads
// the process's private bytes, handle count and GDI/USER object counts
// after a warm-up and at the end; what a round leaks shows as growth.
//   corvale_win_soak_bench.exe [ROUNDS [WARM-UP]]      default 2000 and 100
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/win/bench_support.h"
#include "bridge/win/plugin_interface.h"
#include "core/envelope.h"
#include "tests/win/support/install_directory.h"
#include "tests/win/support/test_paths.h"
#include "tests/win/support/test_server.h"

namespace corvale {
namespace bench {
namespace {

const int kModules = 50;
const double kMiB = 1024.0 * 1024.0;
const char kSerial[] = "0123abcd-4567ef01";

struct Counts {
  double private_bytes = 0;
  unsigned long handles = 0;
  unsigned long gdi = 0;
  unsigned long user = 0;
  unsigned long windows = 0;
  double heap_bytes = 0;       // allocated in the process's heaps
  unsigned long heap_blocks = 0;
  unsigned long threads = 0;
};

unsigned long ThreadCount() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  unsigned long count = 0;
  THREADENTRY32 entry;
  entry.dwSize = sizeof(entry);
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  }
  CloseHandle(snapshot);
  return count;
}

// The committed private regions, for telling which ones a run added.
std::vector<std::pair<ULONG_PTR, SIZE_T>> PrivateRegions() {
  std::vector<std::pair<ULONG_PTR, SIZE_T>> regions;
  const char* address = NULL;
  MEMORY_BASIC_INFORMATION region;
  while (VirtualQuery(address, &region, sizeof(region)) == sizeof(region)) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) {
      regions.push_back(std::make_pair(reinterpret_cast<ULONG_PTR>(region.BaseAddress), region.RegionSize));
    }
    const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    if (next <= address) break;
    address = next;
  }
  return regions;
}

void PrintNewRegions(const std::vector<std::pair<ULONG_PTR, SIZE_T>>& before,
                     const std::vector<std::pair<ULONG_PTR, SIZE_T>>& after) {
  for (const auto& region : after) {
    if (std::find(before.begin(), before.end(), region) != before.end()) continue;
    std::printf("region|new %#lx|%lu bytes\n", static_cast<unsigned long>(region.first),
                static_cast<unsigned long>(region.second));
  }
  for (const auto& region : before) {
    if (std::find(after.begin(), after.end(), region) != after.end()) continue;
    std::printf("region|gone %#lx|%lu bytes\n", static_cast<unsigned long>(region.first),
                static_cast<unsigned long>(region.second));
  }
  std::fflush(stdout);
}

// What the process's heaps hold allocated: blocks and their bytes. Private
// bytes move in steps when a heap takes another region and rarely give it
// back; a leak shows here as growth round after round.
void MeasureHeaps(Counts* counts) {
  HANDLE heaps[256];
  DWORD count = GetProcessHeaps(256, heaps);
  if (count > 256) count = 256;
  for (DWORD i = 0; i < count; ++i) {
    if (!HeapLock(heaps[i])) continue;
    PROCESS_HEAP_ENTRY entry;
    entry.lpData = NULL;
    while (HeapWalk(heaps[i], &entry)) {
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) {
        counts->heap_bytes += entry.cbData;
        ++counts->heap_blocks;
      }
    }
    HeapUnlock(heaps[i]);
  }
}

// Committed private memory, region by region: what "private bytes" counts.
// (Wine 8 leaves PrivateUsage at 0.)
double CommittedPrivateBytes() {
  double total = 0;
  const char* address = NULL;
  MEMORY_BASIC_INFORMATION region;
  while (VirtualQuery(address, &region, sizeof(region)) == sizeof(region)) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += static_cast<double>(region.RegionSize);
    const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    if (next <= address) break;
    address = next;
  }
  return total;
}

// Open handles found by asking after each handle value in turn. (Wine 8
// answers GetProcessHandleCount with 0.) Handle values are multiples of 4;
// a process of this kind holds a few hundred at most.
unsigned long ProbedHandleCount() {
  unsigned long count = 0;
  for (ULONG_PTR value = 4; value < 0x40000; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}

// The open handle values, for telling which handles a run added.
std::vector<ULONG_PTR> ProbedHandles() {
  std::vector<ULONG_PTR> handles;
  for (ULONG_PTR value = 4; value < 0x40000; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) handles.push_back(value);
  }
  return handles;
}

// The object type of a handle ("File", "Key", "Event"...), from ntdll.
std::string HandleType(ULONG_PTR value) {
  typedef LONG(WINAPI * QueryObjectFn)(HANDLE, int, void*, ULONG, ULONG*);
  static QueryObjectFn query =
      reinterpret_cast<QueryObjectFn>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryObject"));
  if (query == NULL) return "?";
  union {
    unsigned char bytes[1024];
    ULONG_PTR align;
  } buffer;
  ULONG needed = 0;
  // ObjectTypeInformation (2) begins with the type name as a UNICODE_STRING.
  if (query(reinterpret_cast<HANDLE>(value), 2, buffer.bytes, sizeof(buffer.bytes), &needed) != 0) return "?";
  const UNICODE_STRING* name = reinterpret_cast<const UNICODE_STRING*>(buffer.bytes);
  std::string text;
  for (USHORT i = 0; i < name->Length / 2; ++i) text += static_cast<char>(name->Buffer[i]);
  return text;
}

void PrintNewHandles(const std::vector<ULONG_PTR>& before, const std::vector<ULONG_PTR>& after) {
  for (ULONG_PTR value : after) {
    if (std::find(before.begin(), before.end(), value) != before.end()) continue;
    std::printf("handle|new %#lx|%s\n", static_cast<unsigned long>(value), HandleType(value).c_str());
  }
  for (ULONG_PTR value : before) {
    if (std::find(after.begin(), after.end(), value) != after.end()) continue;
    std::printf("handle|gone %#lx\n", static_cast<unsigned long>(value));
  }
  std::fflush(stdout);
}

BOOL CALLBACK CountOwnWindow(HWND window, LPARAM count) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == GetCurrentProcessId()) ++*reinterpret_cast<unsigned long*>(count);
  return TRUE;
}

DWORD WINAPI EndAtOnce(void*) { return 0; }

// Threads that the system's libraries start and end on their own (WinInet,
// RPC for the service manager) leave their stacks committed after they end
// under Wine, until another thread of the process ends. A thread of our own,
// started and ended just before each reading, puts every reading in the same
// state: the one stack left over is its own.
void EndOneThread() {
  HANDLE thread = CreateThread(NULL, 0, EndAtOnce, NULL, 0, NULL);
  if (thread == NULL) return;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  Sleep(50);
}

Counts Measure() {
  EndOneThread();
  Counts counts;
  PROCESS_MEMORY_COUNTERS_EX memory;
  ZeroMemory(&memory, sizeof(memory));
  memory.cb = sizeof(memory);
  if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                           sizeof(memory)) &&
      memory.PrivateUsage != 0) {
    counts.private_bytes = static_cast<double>(memory.PrivateUsage);
  } else {
    counts.private_bytes = CommittedPrivateBytes();
  }
  DWORD handles = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &handles) && handles != 0) {
    counts.handles = handles;
  } else {
    counts.handles = ProbedHandleCount();
  }
  counts.gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  counts.user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  EnumWindows(CountOwnWindow, reinterpret_cast<LPARAM>(&counts.windows));
  MeasureHeaps(&counts);
  counts.threads = ThreadCount();
  return counts;
}

void PrintCounts(const char* when, int round, const Counts& counts) {
  std::printf("counts|%s|round %d|private %.0f bytes|heap %.0f bytes in %lu blocks|handles %lu|threads %lu|gdi %lu"
              "|user %lu|top-level windows %lu\n",
              when, round, counts.private_bytes, counts.heap_bytes, counts.heap_blocks, counts.handles, counts.threads,
              counts.gdi, counts.user, counts.windows);
  std::fflush(stdout);
}

// The plug-in, loaded and initialised as the host framework does it.
class Plugin {
 public:
  Plugin() {
    std::string path = test_support::BinaryDirectory() + "\\PontaraClient.dll";
    module_ = LoadLibraryA(path.c_str());
    if (module_ == NULL) Fail("PontaraClient.dll did not load");
    PluginInitializeFn initialize = reinterpret_cast<PluginInitializeFn>(GetProcAddress(module_, "Initialize"));
    std::memset(&table_, 0, sizeof(table_));
    if (initialize == NULL || initialize(&table_) != 0 || table_.on_load == NULL || table_.handle_call == NULL ||
        table_.free == NULL || table_.on_unload == NULL) {
      Fail("PontaraClient.dll did not initialise");
    }
    table_.on_load(host_context_);
  }
  ~Plugin() {
    table_.on_unload();
    FreeLibrary(module_);
  }

  // One page call; the reply as the page would see it.
  std::string Call(const std::string& function, const std::string& arguments) {
    std::string request = "{\"tabid\":\"soak\",\"exfunc\":{\"fname\":\"" + function + "\",\"args\":[" + arguments + "]}}";
    Stopwatch watch;
    char* reply = table_.handle_call(&handle1_, &handle2_, request.c_str());
    Timing& timing = timings_[function];
    timing.seconds += watch.Seconds();
    ++timing.calls;
    if (reply == NULL) Fail(function + " gave no reply");
    std::string text = reply;
    table_.free(reply);
    return text;
  }

  // Milliseconds per call of each function, on standard output.
  void PrintTimings() const {
    for (const auto& entry : timings_) {
      std::printf("time|%s|%.2f ms per call|%d calls\n", entry.first.c_str(),
                  entry.second.seconds * 1e3 / entry.second.calls, entry.second.calls);
    }
    std::fflush(stdout);
  }

 private:
  struct Timing {
    double seconds = 0;
    int calls = 0;
  };
  HMODULE module_ = NULL;
  PluginInterface table_;
  std::map<std::string, Timing> timings_;
  DWORD host_context_[4] = {0, 0, 0, 0};
  int handle1_ = 1;
  int handle2_ = 2;
};

std::string Property(const std::string& name, const std::string& value) {
  return "{\"name\":\"" + name + "\",\"value\":\"" + value + "\"}";
}

// Replies are {"reply":{"status":"0", "reply":...}}: a failed call is a
// fault of the run, not a figure.
void ExpectStatusZero(const std::string& function, const std::string& reply) {
  static const std::string kSucceeded = "{\"reply\":{\"status\":\"0\", \"reply\":";
  if (reply.compare(0, kSucceeded.size(), kSucceeded) != 0) Fail(function + ": " + reply.substr(0, 200));
}

// One round of what a page asks for: its ten properties, the serial, the
// version check and the three status lists.
void Round(Plugin* plugin, const Site& site, const std::string& admin_url) {
  const std::pair<const char*, std::string> properties[] = {
      {"SKELLANURL", site.server_url},
      {"SITEID", site.site_id},
      {"SITEGUID", "{6b1d0c3e-5a2f-4e77-9c10-3d2e1f0a9b84}"},
      {"BROWSERUSERAGENT",
       "Mozilla/5.0 (Windows NT 6.1) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.6099.71 Safari/537.36"},
      {"BROWSERPLATFORM", "Win32"},
      {"SKELLANADMINURL", admin_url},
      {"SERIALPATH", "serial.txt"},
      {"SERVERVERSION", "1.0.0.402"},
      {"UITYPE", "1"},
      {"LOGPATH", "setuplog"},
  };
  for (const auto& property : properties) {
    std::string reply = plugin->Call("SetProperty", Property(property.first, property.second));
    if (reply != "{\"reply\":{\"status\":\"0\", \"reply\":\"0\"}}") Fail(std::string("SetProperty ") + property.first + ": " + reply);
  }
  std::string serial = plugin->Call("GetSerial", "");
  if (serial.find(kSerial) == std::string::npos) Fail("GetSerial: " + serial);
  ExpectStatusZero("CheckStatus", plugin->Call("CheckStatus", ""));
  const char* const lists[] = {"GetAppsStatusList", "GetMustAppsStatusList", "GetOptionAppsStatusList"};
  for (const char* list : lists) {
    std::string reply = plugin->Call(list, "");
    ExpectStatusZero(list, reply);
    if (CountListEntries(reply) < 1) Fail(std::string(list) + " listed nothing: " + reply.substr(0, 200));
  }
}

int Run(int rounds, int warm_up) {
  if (rounds < warm_up + 1) Fail("more rounds than warm-up rounds needed");
  test_support::TestServer server;
  std::string reason;
  if (!server.Load(&reason)) Fail(reason);
  Site site = PublishSite(server, kModules, true);
  const std::string admin_url = server.Url("/bench/admin/");
  if (!server.WriteDocument("bench/admin/serial.txt", kSerial)) Fail("the serial could not be published");
  test_support::ScopedInstallDirectory install(test_support::BinaryDirectory());

  Counts warm;
  Counts end;
  std::vector<ULONG_PTR> warm_handles;
  std::vector<std::pair<ULONG_PTR, SIZE_T>> warm_regions;
  {
    Plugin plugin;
    // The first reading opens what the readings themselves need (the
    // window station for the window count among them): not the library's.
    Measure();
    ProbedHandles();
    Stopwatch watch;
    for (int round = 1; round <= rounds; ++round) {
      Round(&plugin, site, admin_url);
      if (round == warm_up) {
        warm = Measure();
        warm_handles = ProbedHandles();
        warm_regions = PrivateRegions();
        PrintCounts("warm", round, warm);
      } else if (round % 100 == 0 || round == rounds) {
        Counts counts = Measure();
        PrintCounts(round == rounds ? "end" : "during", round, counts);
        if (round == rounds) end = counts;
        // What changed, when something did.
        if (counts.handles != warm.handles) PrintNewHandles(warm_handles, ProbedHandles());
        if (counts.private_bytes != warm.private_bytes) PrintNewRegions(warm_regions, PrivateRegions());
      }
    }
    std::printf("rounds|%d in %.1f s\n", rounds, watch.Seconds());
    plugin.PrintTimings();
  }
  RemoveSite(kModules);

  PrintResult("soak_private_warm", warm.private_bytes / kMiB, "MiB");
  PrintResult("soak_private_end", end.private_bytes / kMiB, "MiB");
  PrintResult("soak_private_growth", (end.private_bytes - warm.private_bytes) / kMiB, "MiB");
  PrintResult("soak_heap_warm", warm.heap_bytes / kMiB, "MiB");
  PrintResult("soak_heap_end", end.heap_bytes / kMiB, "MiB");
  PrintResult("soak_heap_growth", (end.heap_bytes - warm.heap_bytes) / kMiB, "MiB");
  PrintResult("soak_heap_block_growth", static_cast<double>(end.heap_blocks) - static_cast<double>(warm.heap_blocks),
              "blocks");
  PrintResult("soak_threads_warm", warm.threads, "threads");
  PrintResult("soak_threads_end", end.threads, "threads");
  PrintResult("soak_thread_growth", static_cast<double>(end.threads) - static_cast<double>(warm.threads), "threads");
  PrintResult("soak_handles_warm", warm.handles, "handles");
  PrintResult("soak_handles_end", end.handles, "handles");
  PrintResult("soak_handle_growth", static_cast<double>(end.handles) - static_cast<double>(warm.handles), "handles");
  PrintResult("soak_gdi_end", end.gdi, "objects");
  PrintResult("soak_user_end", end.user, "objects");
  PrintResult("soak_gdi_growth", static_cast<double>(end.gdi) - static_cast<double>(warm.gdi), "objects");
  PrintResult("soak_user_growth", static_cast<double>(end.user) - static_cast<double>(warm.user), "objects");
  PrintResult("soak_window_growth", static_cast<double>(end.windows) - static_cast<double>(warm.windows), "windows");
  PrintResult("soak_rounds", rounds, "rounds");
  return 0;
}

}  // namespace
}  // namespace bench
}  // namespace corvale

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
  int warm_up = argc > 2 ? std::atoi(argv[2]) : 100;
  return corvale::bench::RunGuarded([&] { return corvale::bench::Run(rounds, warm_up); });
}
