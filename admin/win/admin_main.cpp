// CorvaleAdm.exe: parses the parameter string the library started it with,
// runs the install dialog at most once, and leaves its result for the
// library in the registry.
#include <windows.h>
#include <commctrl.h>
#include <winsock2.h>

#include <string>

#include "admin/parameter_map.h"
#include "admin/start_outcome.h"
#include "admin/ui_text_ids.h"
#include "admin/win/control_container.h"
#include "admin/win/exit_result.h"
#include "admin/win/install_dialog.h"
#include "admin/win/ui_text.h"
#include "core/win/wide_text.h"

namespace corvale {
namespace {

const wchar_t kCaption[] = L"CorvaleAdm";
const wchar_t kBlanks[] = L" \t\r\n\v\f";
const int kStartUpFailed = -1;  // start-up itself ran out of memory

void ShowMessage(const std::wstring& text) { MessageBoxW(NULL, text.c_str(), kCaption, MB_OK | MB_ICONEXCLAMATION); }

std::wstring TrimBlanks(const std::wstring& text) {
  std::wstring::size_type last = text.find_last_not_of(kBlanks);
  if (last == std::wstring::npos) return std::wstring();
  std::wstring right = text.substr(0, last + 1);
  return right.substr(right.find_first_not_of(kBlanks));
}

class SocketSupport {
 public:
  SocketSupport() {
    WSADATA data;
    ready_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~SocketSupport() {
    if (ready_) WSACleanup();
  }
  bool Ready() const { return ready_; }

 private:
  bool ready_;
};

int ResultOfParameters(const std::wstring& command_line) {
  int parsed = ParseParameterString(ToNarrow(command_line));
  if (parsed != kParametersComplete) {
    ShowMessage(L"[Skellan] UnKnow param\n" + command_line);
    ShowMessage(LoadUiText(kTextParameterError));
    return parsed;
  }
  int outcome = StartOutcome(Parameters());
  if (outcome != kExitShowDialog) return outcome;
  return RunInstallDialog(Parameters());
}

void RunManager(const wchar_t* command_line) {
  INITCOMMONCONTROLSEX controls;
  controls.dwSize = sizeof(controls);  // 8
  controls.dwICC = 0xFF;
  InitCommonControlsEx(&controls);

  SocketSupport sockets;
  if (!sockets.Ready()) {
    // Without sockets nothing can be fetched; the library's poll ends when
    // this process has gone.
    ShowMessage(LoadUiText(kTextSocketInitFailed));
    return;
  }
  int result;
  {
    ControlContainer container;
    try {
      result = ResultOfParameters(TrimBlanks(command_line != NULL ? command_line : L""));
    } catch (...) {  // std::bad_alloc
      OutputDebugStringW(L"[Skellan] start-up ran out of memory\n");
      result = kStartUpFailed;
    }
  }
  WriteExitResult(result);
}

}  // namespace
}  // namespace corvale

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t* command_line, int) {
  corvale::RunManager(command_line);
  return 0;
}
