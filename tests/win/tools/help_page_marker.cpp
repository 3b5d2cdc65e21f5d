// Stands in for a module's help page: the install manager opens a failed
// module's help URL with the shell, and this program, named as that URL,
// leaves help_page_opened.txt beside itself to show that it was opened.
#include <windows.h>

#include <cstdio>
#include <string>

int main() {
  char path[MAX_PATH] = "";
  DWORD length = GetModuleFileNameA(NULL, path, MAX_PATH);
  std::string folder(path, length);
  folder = folder.substr(0, folder.find_last_of('\\') + 1);
  FILE* marker = std::fopen((folder + "help_page_opened.txt").c_str(), "ab");
  if (marker == NULL) return 1;
  std::fputs("opened\n", marker);
  std::fclose(marker);
  return 0;
}
