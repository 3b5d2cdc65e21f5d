/*
 * Opens a failed module's help page, and only when IsWebPageUrl accepts the URL. A process that is
 * not elevated hands it straight to ShellExecuteW. An elevated one instead walks from the shell
 * window list to the desktop's browser, its active view and that view's shell dispatch object, and
 * asks IShellDispatch2 to execute the URL, so that it starts in the desktop's process with the
 * user's rights. Each step of that chain must succeed, or nothing is opened.
 */
#include "admin/win/help_page.h"

#include <windows.h>
#include <exdisp.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

#include "admin/install_reports.h"
#include "core/win/scoped_handles.h"

namespace corvale {

namespace {

// TokenElevation is known from Vista on; before, nothing runs elevated.
bool RunsElevated() {
  ScopedHandleObject token;
  // Without a readable token the process is treated as not elevated.
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive())) return false;
  DWORD elevated = 0;
  DWORD size = 0;
  // A failed query counts as not elevated, as do the systems that do not know this information
  // class.
  BOOL known = GetTokenInformation(token.Get(), static_cast<TOKEN_INFORMATION_CLASS>(20 /* TokenElevation */),
                                   &elevated, sizeof(elevated), &size);
  return known && elevated != 0;
}

// The desktop's shell window, its view, and the shell's dispatch object of
// that view: what Explorer itself uses to start programs for the user.
bool OpenThroughDesktopShell(const std::wstring& url) {
  bool done = false;
  ScopedComReference<IShellWindows> windows;
  ScopedComReference<IDispatch> desktop;
  ScopedComReference<IServiceProvider> provider;
  ScopedComReference<IShellBrowser> browser;
  ScopedComReference<IShellView> view;
  ScopedComReference<IDispatch> background;
  ScopedComReference<IShellFolderViewDual> folder_view;
  ScopedComReference<IDispatch> application;
  ScopedComReference<IShellDispatch2> shell;
  // This empty VARIANT serves both as the unused location arguments of FindWindowSW and as the
  // arguments and directory of ShellExecute.
  VARIANT empty;
  VariantInit(&empty);
  long window = 0;
  // The chain stops at the first failed step, and each ScopedComReference releases what it got.
  // FindWindowSW is compared with S_OK because it returns S_FALSE when no desktop window is found.
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellWindows, NULL, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                                 reinterpret_cast<void**>(windows.Receive()))) &&
      windows.Get()->FindWindowSW(&empty, &empty, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, desktop.Receive()) ==
          S_OK &&
      desktop &&
      SUCCEEDED(desktop.Get()->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(provider.Receive()))) &&
      SUCCEEDED(provider.Get()->QueryService(SID_STopLevelBrowser, IID_IShellBrowser,
                                             reinterpret_cast<void**>(browser.Receive()))) &&
      SUCCEEDED(browser.Get()->QueryActiveShellView(view.Receive())) &&
      SUCCEEDED(view.Get()->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch,
                                          reinterpret_cast<void**>(background.Receive()))) &&
      SUCCEEDED(background.Get()->QueryInterface(IID_IShellFolderViewDual,
                                                 reinterpret_cast<void**>(folder_view.Receive()))) &&
      SUCCEEDED(folder_view.Get()->get_Application(application.Receive())) && application &&
      SUCCEEDED(application.Get()->QueryInterface(IID_IShellDispatch2, reinterpret_cast<void**>(shell.Receive())))) {
    BSTR file = SysAllocString(url.c_str());
    VARIANT verb;
    VariantInit(&verb);
    verb.vt = VT_BSTR;
    verb.bstrVal = SysAllocString(L"open");
    VARIANT show;
    VariantInit(&show);
    show.vt = VT_I4;
    show.lVal = SW_SHOWNORMAL;
    // A failed BSTR allocation skips the call; the result is true only when the shell accepted the
    // request.
    done = file != NULL && SUCCEEDED(shell.Get()->ShellExecute(file, empty, empty, verb, show));
    SysFreeString(file);
    // VariantClear frees the verb's BSTR; show holds nothing to free.
    VariantClear(&verb);
  }
  return done;
}

bool ShellExecuteThroughDesktop(const std::wstring& url) {
  // Only a successful CoInitializeEx, including S_FALSE when COM was already initialized on this
  // thread, is balanced; a failure such as a different apartment mode leaves COM as it was.
  HRESULT init = CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
  bool done = OpenThroughDesktopShell(url);  // its references are released here, before COM goes
  if (SUCCEEDED(init)) CoUninitialize();
  return done;
}

}  // namespace

bool OpenHelpPage(const std::wstring& url) {
  if (!IsWebPageUrl(url)) {
    OutputDebugStringW((L"[Skellan] help page not opened, not a web page: " + url + L"\n").c_str());
    return false;
  }
  if (!RunsElevated()) {
    // ShellExecuteW returns a value above 32 on success; smaller values are error codes.
    return reinterpret_cast<INT_PTR>(ShellExecuteW(NULL, L"open", url.c_str(), NULL, NULL, SW_SHOWNORMAL)) > 32;
  }
  // There is no fallback to ShellExecuteW here, since that call would start the page with the
  // elevated rights.
  if (ShellExecuteThroughDesktop(url)) return true;
  OutputDebugStringW((L"[Skellan] help page not opened, the desktop shell cannot be reached: " + url + L"\n").c_str());
  return false;
}

}  // namespace corvale
