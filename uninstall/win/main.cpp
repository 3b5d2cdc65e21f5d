// UnInstallCorvale: asks (unless told to be silent), removes the product,
// and says it is done. The exit code is 0 whatever happened.
#include <windows.h>

#include <string>

#include "uninstall/silent_switch.h"
#include "uninstall/uninstall_texts.h"
#include "uninstall/win/product_removal.h"

namespace corvale {

namespace {

int RunUninstaller(const wchar_t* command_line) {
  UninstallTexts texts = SelectUninstallTexts(GetThreadLocale());
  bool silent = IsSilentCommandLine(command_line != NULL ? command_line : L"");
  if (!silent && MessageBoxW(NULL, texts.question.c_str(), texts.caption.c_str(), MB_YESNO | MB_ICONQUESTION) !=
                     IDYES) {
    return 0;
  }
  RemoveProduct();
  if (!silent) MessageBoxW(NULL, texts.completion.c_str(), texts.caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
  return 0;
}

}  // namespace

}  // namespace corvale

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR command_line, int) {
  try {
    corvale::RunUninstaller(command_line);
  } catch (...) {
    // Out of memory for a path or a text: nothing sensible is left to do.
  }
  return 0;
}
