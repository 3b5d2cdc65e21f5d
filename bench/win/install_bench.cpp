// Installing ten small setup-program packages with the install manager's
// own code, beside the least that doing it by hand takes: downloading the
// same files, saving them and running the same programs directly.
#include <windows.h>

#include <string>
#include <vector>

#include "admin/parameter_map.h"
#include "admin/win/module_installer.h"
#include "admin/win/working_folder.h"
#include "bench/win/bench_support.h"
#include "core/hex_digest.h"
#include "core/sha256.h"
#include "core/text_util.h"
#include "core/win/registry.h"
#include "core/win/http_download.h"
#include "core/win/scoped_handles.h"
#include "core/win/wide_text.h"
#include "tests/win/support/test_files.h"
#include "tests/win/support/test_paths.h"
#include "tests/win/support/test_server.h"

namespace corvale {
namespace bench {
namespace {

const int kPackages = 10;
const int kRuns = 7;
const char kUserAgent[] = "Mozilla/5.0 (Windows NT 6.1) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36";

std::string PackageName(int index) { return "quick_setup_" + std::to_string(index) + ".exe"; }

std::wstring EmptyFolder(const std::string& name) {
  std::wstring base = ToWide(test_support::BinaryDirectory() + "\\" + name);
  CreateDirectoryW(base.c_str(), NULL);
  std::wstring folder = CreateWorkingFolderIn(base);
  if (folder.empty()) Fail("no working folder below " + ToNarrow(base));
  return folder;
}

void RunDirectly(const std::wstring& program, const std::wstring& folder) {
  STARTUPINFOW startup;
  ZeroMemory(&startup, sizeof(startup));
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process;
  std::wstring line = L"\"" + program + L"\"";
  if (!CreateProcessW(program.c_str(), &line[0], NULL, NULL, FALSE, 0, NULL, folder.c_str(), &startup, &process)) {
    Fail("CreateProcess failed for " + ToNarrow(program));
  }
  ScopedHandleObject process_handle(process.hProcess);
  ScopedHandleObject thread_handle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  if (code != 0) Fail("the setup program ended with " + std::to_string(code));
}

// The MimeType of the fixture version_single.dll.
const char kPluginMime[] = "application/x-corvale-single";

// Keeps the setup-log report of a failed install, for the failure message.
class FailureReporter : public InstallReporter {
 public:
  void SetStatusMessage(int) override {}
  void SendProgress(int) override {}
  void SendSetupLog(int result_code, const std::wstring& failure) override {
    code = result_code;
    detail = failure;
  }
  int code = 0;
  std::wstring detail;
};

struct Round {
  double installer = 0;  // seconds for all packages
  double by_hand = 0;
};

// Each package through the installer and then by hand, in turns, so that
// the machine's load weighs on both alike.
Round TimeRound(const std::vector<ModuleInfo>& modules, const ParameterMap& parameters,
                const std::vector<std::string>& urls, const std::string& expected) {
  std::wstring installer_folder = EmptyFolder("bench_install");
  std::wstring by_hand_folder = EmptyFolder("bench_by_hand");
  Round round;
  for (size_t i = 0; i < modules.size(); ++i) {
    Stopwatch installer;
    FailureReporter reporter;
    if (InstallModule(&modules[i], installer_folder, parameters, &reporter) != 1) {
      Fail("InstallModule failed for " + modules[i].cab + ": setup-log code " + std::to_string(reporter.code) + " " +
           ToNarrow(reporter.detail));
    }
    round.installer += installer.Seconds();

    Stopwatch by_hand;
    std::string body;
    if (DownloadToString(urls[i], NULL, 0, 0, &body) != 0 || body != expected) Fail("download failed: " + urls[i]);
    std::wstring program = by_hand_folder + ToWide(PackageName(static_cast<int>(i)));
    if (!test_support::WriteWholeFile(ToNarrow(program), body)) Fail("could not save " + ToNarrow(program));
    RunDirectly(program, by_hand_folder.substr(0, by_hand_folder.size() - 1));
    round.by_hand += by_hand.Seconds();
  }
  DeleteWorkingFolder(installer_folder);
  DeleteWorkingFolder(by_hand_folder);
  return round;
}

int Run() {
  test_support::TestServer server;
  std::string reason;
  if (!server.Load(&reason)) Fail(reason);
  const std::string program = test_support::ReadWholeFile(test_support::BinaryDirectory() + "\\bench_quick_setup.exe");
  if (program.empty()) Fail("bench_quick_setup.exe is missing");
  SecretBytes digest;
  Sha256Digest(program.data(), program.size(), &digest);
  const std::string hash = HexDigest(digest.data(), digest.size());

  ParameterMap parameters;
  ParseParameterString(ReplaceAll("cu=" + server.Url("/bench/") + "&bv=" + kUserAgent, " ", "%20"), &parameters);
  std::vector<ModuleInfo> modules(kPackages);
  std::vector<std::string> urls;
  for (int i = 0; i < kPackages; ++i) {
    if (!server.WriteDocument("bench/pkg/" + PackageName(i), program)) Fail("could not publish the packages");
    ModuleInfo& module = modules[i];
    module.name = "quick setup " + std::to_string(i);
    module.version = "1.0.0.0";
    module.cab = "pkg/" + PackageName(i);
    module.hash = hash;
    // A plug-in (nothing to repair afterwards) that the check after setup
    // finds: the fixture file registered below declares this MimeType.
    module.clsid = kPluginMime;
    module.status = 1;
    urls.push_back(server.Url("/bench/pkg/" + PackageName(i)));
  }

  // The installer looks for the module once its setup program has run; the
  // quick setup program installs nothing, so the plug-in is registered
  // beforehand.
  const std::string plugin_key = "Software\\MozillaPlugins\\@corvale/bench-quick-setup";
  if (RegWriteString(HKEY_CURRENT_USER, plugin_key, "Path",
                     test_support::BinaryDirectory() + "\\fixtures\\version_single.dll", 0) != 0) {
    Fail("the plug-in could not be registered");
  }

  // One untimed round starts the connections and the first processes.
  TimeRound(modules, parameters, urls, program);
  std::vector<double> installs;
  std::vector<double> by_hand;
  for (int run = 0; run < kRuns; ++run) {
    Round round = TimeRound(modules, parameters, urls, program);
    installs.push_back(round.installer);
    by_hand.push_back(round.by_hand);
  }
  RegDeleteTree(HKEY_CURRENT_USER, plugin_key, 0);
  PrintResult("install_10", Median(installs) * 1e3, "ms");
  PrintResult("download_and_run_10", Median(by_hand) * 1e3, "ms");
  return 0;
}

}  // namespace
}  // namespace bench
}  // namespace corvale

int main() { return corvale::bench::RunGuarded(corvale::bench::Run); }
