#include "admin/win/setup_program.h"

#include <windows.h>
#include <shellapi.h>

#include "core/browser_detect.h"
#include "core/text_util.h"
#include "core/win/os_info.h"
#include "core/win/registry.h"
#include "core/win/scoped_handles.h"
#include "core/win/start_program.h"
#include "core/win/wide_text.h"

namespace corvale {

namespace {

const char* const kDrmPackages[] = {
    "Fasoo_DRM_FSW_for_Default_Set_Wix_x64",
    "Fasoo_DRM_FSW_for_Default_Set_Wix",
    "Fasoo_DRM_FSW_for_VODORADEZ_x64",
    "Fasoo_DRM_FSW_for_VODORADEZ",
};

// The resident client of this path keeps running after its start, so it
// is started without waiting: waiting would hold the install run forever.
const char kResidentClient[] = "KeySharpNxBiz\\keysharpnxbiz.exe";

// The machine's limit for a package's setup program (see PackageSetupWaitSeconds).
const char kSetupWaitKey[] = "Software\\Tovarel\\Corvale\\corvale";
const int kDefaultSetupWaitSeconds = 1800;

const wchar_t kCloseBrowserCaption[] = L"Corvael";
const wchar_t kCloseBrowserQuestion[] =
    L"\xC758 \xC124\xCE58\xB97C \xC704\xD574\xC11C ie\xB97C \xC885\xB8CC\xD574\xC57C\xD569\xB2C8\xB2E4.\n"
    L"ie\xB97C \xC885\xB8CC\xD558\xC2DC\xACA0\xC2B5\xB2C8\xAE4C?";

bool CalledFromInternetExplorer(const std::string& user_agent) {
  BrowserInfo browser;
  // The user agent alone decides; the platform text only has to name Windows.
  if (DetectBrowser(user_agent, "win32", &browser) != kBrowserDetected) return false;
  return browser.name == "ie";
}

bool NamesDrmPackage(const std::string& text) {
  for (const char* name : kDrmPackages) {
    if (text.find(name) != std::string::npos) return true;
  }
  return false;
}

int CloseInternetExplorer(const std::string& module_name) {
  std::wstring question = ToWide(module_name) + kCloseBrowserQuestion;
  if (MessageBoxW(NULL, question.c_str(), kCloseBrowserCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) {
    return kSetupProgramUserDeclined;
  }
  // The browser may restart a frame process on the first kill.
  StartHiddenHelper(L"taskkill.exe", L"/F /IM iexplore.exe");
  Sleep(500);
  StartHiddenHelper(L"taskkill.exe", L"/F /IM iexplore.exe");
  return kSetupProgramOk;
}

}  // namespace

std::wstring SystemFolder() {
  wchar_t path[MAX_PATH + 1];
  UINT length = GetSystemDirectoryW(path, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return std::wstring();
  return std::wstring(path, length);
}

std::wstring SystemProgram(const wchar_t* file_name) {
  std::wstring folder = SystemFolder();
  return folder.empty() ? std::wstring() : folder + L"\\" + file_name;
}

bool StartHiddenHelper(const wchar_t* file_name, const std::wstring& parameters) {
  const std::wstring program = SystemProgram(file_name);
  if (program.empty()) return false;
  ShellStart start;
  start.verb = L"open";
  start.file = program.c_str();
  start.parameters = parameters.c_str();
  start.show = SW_HIDE;
  ScopedHandleObject process;  // not waited for
  return StartThroughShell(start, &process);
}

void RemoveCompatibilityLayer(const std::wstring& program) {
  HKEY key = NULL;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers", 0,
                    KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
    return;
  }
  ScopedRegKey owner(key);
  RegDeleteValueW(key, program.c_str());
}

int RunSetupProgram(const SetupProgramRun& run) {
  std::wstring::size_type slash = run.program.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return kSetupProgramNoFolder;

  const wchar_t* verb = L"open";
  bool wait = true;
  if (IsVistaOrLater()) {
    verb = L"runas";
  } else if (CalledFromInternetExplorer(run.user_agent)) {
    const std::string program = ToNarrow(run.program);
    if (NamesDrmPackage(program) || NamesDrmPackage(run.module_name)) {
      int closed = CloseInternetExplorer(run.module_name);
      if (closed != kSetupProgramOk) return closed;
    }
    const std::string upper = ToUpperText(program);
    const std::string resident = ToUpperText(kResidentClient);
    if (upper.size() >= resident.size() && upper.compare(upper.size() - resident.size(), resident.size(), resident) == 0) {
      wait = false;
    }
  }

  std::wstring folder = run.program.substr(0, slash);
  ShellStart start;
  start.owner = GetForegroundWindow();
  start.verb = verb;
  start.file = run.program.c_str();
  start.parameters = run.parameters.c_str();
  start.directory = folder.c_str();
  // The verb tells whether an elevation prompt was asked for.
  OutputDebugStringW((std::wstring(L"[Skellan] ShellExecuteEx ") + verb + L" \"" + run.program + L"\"\n").c_str());
  ScopedHandleObject process;
  if (!StartThroughShell(start, &process)) return kSetupProgramStartFailed;
  if (!wait) return kSetupProgramOk;
  if (!process) {
    // Handed to a running instance (or through DDE): it may still be at work,
    // and going on would delete its folder under it. Its end cannot be awaited.
    OutputDebugStringW(L"[Skellan] no process handle came back: the end of the setup program cannot be awaited\n");
    return kSetupProgramTimedOut;
  }
  for (int waited = 0; run.wait_seconds <= 0 || waited < run.wait_seconds; ++waited) {
    if (WaitForSingleObject(process.Get(), 1000) == WAIT_OBJECT_0) return kSetupProgramOk;
  }
  if (run.end_at_limit) {
    // A setup program that never ends would hold every row after it, and
    // the library's page, for ever.
    OutputDebugStringW((L"[Skellan] setup program still running after " + std::to_wstring(run.wait_seconds) +
                        L" s, ended: \"" + run.program + L"\"\n").c_str());
    TerminateProcess(process.Get(), 1);
    WaitForSingleObject(process.Get(), 5000);
  }
  return kSetupProgramTimedOut;
}

int PackageSetupWaitSeconds() {
  int seconds = RegReadDword(HKEY_LOCAL_MACHINE, kSetupWaitKey, "SetupProgramWaitSeconds", 32);
  return seconds >= 1 ? seconds : kDefaultSetupWaitSeconds;
}

}  // namespace corvale
