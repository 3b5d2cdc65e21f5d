// Stands in for the bridge framework's uninstaller in the uninstaller tests.
// The uninstaller starts it without arguments, so it takes its orders from
// the environment it inherits: CORVALE_FAKE_BRIDGE_RECORD names a file that
// gets "started <pid> <hidden|shown>" at once and "ended" when it is done;
// CORVALE_FAKE_BRIDGE_SLEEP_MS says how long to run.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

void Append(const wchar_t* record, const char* line) {
  FILE* file = _wfopen(record, L"ab");
  if (file == NULL) return;
  std::fputs(line, file);
  std::fclose(file);
}

}  // namespace

int main() {
  wchar_t record[MAX_PATH + 1] = {0};
  if (GetEnvironmentVariableW(L"CORVALE_FAKE_BRIDGE_RECORD", record, MAX_PATH) == 0) return 1;
  char sleep_text[32] = {0};
  GetEnvironmentVariableA("CORVALE_FAKE_BRIDGE_SLEEP_MS", sleep_text, sizeof(sleep_text) - 1);

  STARTUPINFOW startup;
  ZeroMemory(&startup, sizeof(startup));
  startup.cb = sizeof(startup);
  GetStartupInfoW(&startup);
  bool hidden = (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 && startup.wShowWindow == SW_HIDE;

  char line[64];
  std::snprintf(line, sizeof(line), "started %lu %s\n", GetCurrentProcessId(), hidden ? "hidden" : "shown");
  Append(record, line);
  Sleep(static_cast<DWORD>(std::atoi(sleep_text)));
  Append(record, "ended\n");
  return 0;
}
