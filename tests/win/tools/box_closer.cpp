// box_closer.exe CAPTION OUTFILE STOPFILE
// For script tests: presses OK on every message box with CAPTION, of any
// process, and appends each box's text to OUTFILE as one line (line breaks
// shown as \n), until STOPFILE exists.
#include <windows.h>

#include <cstdio>
#include <string>

#include "core/text_util.h"
#include "tests/win/support/message_box_watcher.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: box_closer.exe CAPTION OUTFILE STOPFILE\n");
    return 2;
  }
  const std::string caption = argv[1];
  for (;;) {
    HWND box = corvale::test_support::FindMessageBox(caption, 0);
    if (box != NULL) {
      std::string text = corvale::ReplaceAll(corvale::test_support::MessageBoxText(box), "\n", "\\n");
      FILE* out = std::fopen(argv[2], "ab");
      if (out != NULL) {
        std::fprintf(out, "%s\n", text.c_str());
        std::fclose(out);
      }
      corvale::test_support::DismissMessageBox(box);
      for (int i = 0; i < 100 && IsWindow(box); ++i) Sleep(10);
      continue;
    }
    if (GetFileAttributesA(argv[3]) != INVALID_FILE_ATTRIBUTES) return 0;
    Sleep(20);
  }
}
