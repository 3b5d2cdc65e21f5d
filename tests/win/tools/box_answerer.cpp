// box_answerer.exe COUNT SECONDS CAPTION...: answers message boxes of any
// process for script tests. Each box whose caption is one of CAPTIONs is
// printed as "caption: text" (UTF-8, line breaks as \n) and closed with its
// OK button. Ends after COUNT boxes (exit 0) or after SECONDS (exit 1).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/win/support/message_box_watcher.h"

namespace {

std::string Utf8Text(HWND box) {
  wchar_t text[4096] = {0};
  GetDlgItemTextW(box, 0xFFFF, text, 4095);
  char utf8[16384] = {0};
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof(utf8) - 1, NULL, NULL);
  std::string out;
  for (const char* c = utf8; *c != '\0'; ++c) {
    if (*c == '\n') {
      out += "\\n";
    } else if (*c != '\r') {
      out += *c;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: box_answerer COUNT SECONDS CAPTION...\n");
    return 2;
  }
  int wanted = std::atoi(argv[1]);
  DWORD deadline = GetTickCount() + static_cast<DWORD>(std::atoi(argv[2])) * 1000;
  int answered = 0;
  while (answered < wanted && static_cast<LONG>(deadline - GetTickCount()) > 0) {
    HWND box = NULL;
    std::string caption;
    for (int i = 3; i < argc && box == NULL; ++i) {
      box = corvale::test_support::FindMessageBox(argv[i], 0);
      caption = argv[i];
    }
    if (box == NULL) {
      Sleep(20);
      continue;
    }
    std::printf("%s: %s\n", caption.c_str(), Utf8Text(box).c_str());
    std::fflush(stdout);
    corvale::test_support::DismissMessageBox(box);
    for (int i = 0; i < 200 && IsWindow(box); ++i) Sleep(10);
    ++answered;
  }
  return answered == wanted ? 0 : 1;
}
