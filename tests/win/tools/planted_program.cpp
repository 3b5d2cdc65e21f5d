// Stands in for a program planted where only a careless search would find
// it (C:\Program.exe at the first blank of a folder, a RegSvr32.exe beside
// the program that looks for the system's): when it runs it leaves
// "<its own path>.ran" holding its command line, and reports success.
#include <windows.h>

#include <cstdio>

int main() {
  char path[MAX_PATH + 1] = "";
  DWORD length = GetModuleFileNameA(NULL, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH - 4) return 0;
  lstrcatA(path, ".ran");
  FILE* marker = std::fopen(path, "ab");
  if (marker == NULL) return 0;
  std::fputs(GetCommandLineA(), marker);
  std::fputs("\n", marker);
  std::fclose(marker);
  return 0;
}
