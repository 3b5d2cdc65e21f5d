#include "admin/win/help_page.h"

#include <windows.h>
#include <exdisp.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

#include "admin/install_reports.h"

namespace corvale {

namespace {

// TokenElevation is known from Vista on; before, nothing runs elevated.
bool RunsElevated() {
  HANDLE token = NULL;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  DWORD elevated = 0;
  DWORD size = 0;
  BOOL known = GetTokenInformation(token, static_cast<TOKEN_INFORMATION_CLASS>(20 /* TokenElevation */), &elevated,
                                   sizeof(elevated), &size);
  CloseHandle(token);
  return known && elevated != 0;
}

template <typename T>
void Release(T*& object) {
  if (object != NULL) object->Release();
  object = NULL;
}

// The desktop's shell window, its view, and the shell's dispatch object of
// that view: what Explorer itself uses to start programs for the user.
bool ShellExecuteThroughDesktop(const std::wstring& url) {
  HRESULT init = CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
  bool done = false;
  IShellWindows* windows = NULL;
  IDispatch* desktop = NULL;
  IServiceProvider* provider = NULL;
  IShellBrowser* browser = NULL;
  IShellView* view = NULL;
  IDispatch* background = NULL;
  IShellFolderViewDual* folder_view = NULL;
  IDispatch* application = NULL;
  IShellDispatch2* shell = NULL;
  VARIANT empty;
  VariantInit(&empty);
  long window = 0;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellWindows, NULL, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                                 reinterpret_cast<void**>(&windows))) &&
      windows->FindWindowSW(&empty, &empty, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, &desktop) == S_OK &&
      desktop != NULL &&
      SUCCEEDED(desktop->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&provider))) &&
      SUCCEEDED(provider->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, reinterpret_cast<void**>(&browser))) &&
      SUCCEEDED(browser->QueryActiveShellView(&view)) &&
      SUCCEEDED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, reinterpret_cast<void**>(&background))) &&
      SUCCEEDED(background->QueryInterface(IID_IShellFolderViewDual, reinterpret_cast<void**>(&folder_view))) &&
      SUCCEEDED(folder_view->get_Application(&application)) && application != NULL &&
      SUCCEEDED(application->QueryInterface(IID_IShellDispatch2, reinterpret_cast<void**>(&shell)))) {
    BSTR file = SysAllocString(url.c_str());
    VARIANT verb;
    VariantInit(&verb);
    verb.vt = VT_BSTR;
    verb.bstrVal = SysAllocString(L"open");
    VARIANT show;
    VariantInit(&show);
    show.vt = VT_I4;
    show.lVal = SW_SHOWNORMAL;
    done = file != NULL && SUCCEEDED(shell->ShellExecute(file, empty, empty, verb, show));
    SysFreeString(file);
    VariantClear(&verb);
  }
  Release(shell);
  Release(application);
  Release(folder_view);
  Release(background);
  Release(view);
  Release(browser);
  Release(provider);
  Release(desktop);
  Release(windows);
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
    return reinterpret_cast<INT_PTR>(ShellExecuteW(NULL, L"open", url.c_str(), NULL, NULL, SW_SHOWNORMAL)) > 32;
  }
  if (ShellExecuteThroughDesktop(url)) return true;
  OutputDebugStringW((L"[Skellan] help page not opened, the desktop shell cannot be reached: " + url + L"\n").c_str());
  return false;
}

}  // namespace corvale
