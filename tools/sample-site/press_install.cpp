// press_install.exe READY-FILE GO-FILE REPORT-FILE
// Plays the user in front of the install manager for the sample road: waits
// for its window, says so by creating READY-FILE, waits for GO-FILE (the
// screenshot is taken meanwhile), presses Install, answers every message box
// the manager shows (their texts go to REPORT-FILE) and returns when the
// manager's window has gone.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

const wchar_t kTitle[] = L"Corvale - Module Install Solution";
const int kInstallButton = 1009;
const int kCloseButton = 1001;

bool Exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

void Touch(const char* path) {
  FILE* file = std::fopen(path, "wb");
  if (file != NULL) std::fclose(file);
}

struct BoxSearch {
  DWORD pid;
  HWND main;
  HWND found;
};

BOOL CALLBACK FindBox(HWND window, LPARAM param) {
  BoxSearch* search = reinterpret_cast<BoxSearch*>(param);
  if (window == search->main || !IsWindowVisible(window)) return TRUE;
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != search->pid) return TRUE;
  wchar_t class_name[32] = {0};
  GetClassNameW(window, class_name, 31);
  if (lstrcmpW(class_name, L"#32770") != 0) return TRUE;
  search->found = window;
  return FALSE;
}

void Report(const char* path, HWND box) {
  wchar_t title[256] = {0};
  wchar_t text[4096] = {0};
  GetWindowTextW(box, title, 255);
  GetDlgItemTextW(box, 0xFFFF, text, 4095);
  char line[8192] = {0};
  std::wstring joined = std::wstring(title) + L": " + text;
  for (wchar_t& c : joined) {
    if (c == L'\r' || c == L'\n') c = L' ';
  }
  WideCharToMultiByte(CP_UTF8, 0, joined.c_str(), -1, line, sizeof(line) - 1, NULL, NULL);
  FILE* file = std::fopen(path, "ab");
  if (file == NULL) return;
  std::fprintf(file, "%s\n", line);
  std::fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: press_install.exe READY-FILE GO-FILE REPORT-FILE\n");
    return 2;
  }
  HWND dialog = NULL;
  for (int i = 0; i < 1200 && dialog == NULL; ++i) {
    dialog = FindWindowW(NULL, kTitle);
    if (dialog == NULL) Sleep(100);
  }
  if (dialog == NULL) return 3;
  DWORD pid = 0;
  GetWindowThreadProcessId(dialog, &pid);
  Sleep(2000);  // the module lists load after the window shows
  Touch(argv[1]);
  for (int i = 0; i < 600 && !Exists(argv[2]); ++i) Sleep(100);

  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(kInstallButton, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, kInstallButton)));
  // After the manager's last box the user closes its window; until then
  // every box it shows is answered.
  int quiet = 0;
  bool answered = false;
  for (int i = 0; i < 3000 && IsWindow(dialog); ++i) {
    BoxSearch search = {pid, dialog, NULL};
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
    if (search.found == NULL && answered && ++quiet % 30 == 0) {
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(kCloseButton, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, kCloseButton)));
    }
    if (search.found != NULL) {
      quiet = 0;
      answered = true;
      Report(argv[3], search.found);
      HWND ok = GetDlgItem(search.found, IDOK);
      if (ok == NULL) ok = GetDlgItem(search.found, IDYES);
      if (ok != NULL) {
        SendMessageW(ok, BM_CLICK, 0, 0);
      } else {
        PostMessageW(search.found, WM_CLOSE, 0, 0);
      }
      Sleep(300);
      continue;
    }
    Sleep(100);
  }
  return IsWindow(dialog) ? 4 : 0;
}
