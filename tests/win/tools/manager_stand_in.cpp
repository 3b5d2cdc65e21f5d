// manager_stand_in.exe: takes the install manager's place (copied as
// CorvaleAdm.exe into a test's install directory). It records the command
// line it was started with and then does what stand_in.txt beside it says:
//
//   result <text>   writes <text> as its result under the request's key
//   exit            ends without a result
//   hang            writes its process id to stand_in.pid and waits to be killed
//   list            answers with the module list it was sent ("&idmi=", a
//                   leading "%2D" read as "-") after one second, and also
//                   records its command line in command_line_<list>.txt:
//                   managers of pages launching at once each answer their own
//
// The files are command_line.txt and stand_in.pid in its own folder.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/exit_result_key.h"
#include "core/win/registry.h"

namespace {

std::string OwnDirectory() {
  char path[MAX_PATH + 1] = {0};
  GetModuleFileNameA(NULL, path, MAX_PATH);
  char* slash = std::strrchr(path, '\\');
  if (slash != NULL) *slash = '\0';
  return path;
}

// The command line after the program's own name, as the shell passed it.
std::string Arguments() {
  const char* line = GetCommandLineA();
  if (*line == '"') {
    line = std::strchr(line + 1, '"');
    line = line != NULL ? line + 1 : "";
  } else {
    while (*line != '\0' && *line != ' ') ++line;
  }
  while (*line == ' ') ++line;
  return line;
}

void WriteFile(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == NULL) return;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

std::string ReadFirstLine(const std::string& path) {
  char line[512] = {0};
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == NULL) return std::string();
  if (std::fgets(line, sizeof(line), file) == NULL) line[0] = '\0';
  std::fclose(file);
  std::string text = line;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

int main() {
  std::string directory = OwnDirectory();
  std::string arguments = Arguments();
  WriteFile(directory + "\\command_line.txt", arguments);
  std::string order = ReadFirstLine(directory + "\\stand_in.txt");

  if (order == "hang") {
    char pid[16] = {0};
    std::snprintf(pid, sizeof(pid), "%lu", GetCurrentProcessId());
    WriteFile(directory + "\\stand_in.pid", pid);
    Sleep(INFINITE);
  }
  if (order == "list") {
    std::string::size_type at = arguments.find("&idmi=");
    std::string list = at == std::string::npos ? std::string() : arguments.substr(at + 6);
    list = list.substr(0, list.find('&'));
    WriteFile(directory + "\\command_line_" + list + ".txt", arguments);
    if (list.compare(0, 3, "%2D") == 0) list = "-" + list.substr(3);
    Sleep(1000);
    order = "result " + list;
  }
  if (order.compare(0, 7, "result ") == 0) {
    std::string::size_type at = arguments.find("&rrn=");
    int number = at == std::string::npos ? -1 : std::atoi(arguments.c_str() + at + 5);
    corvale::RegWriteString(HKEY_CURRENT_USER, corvale::ExitResultKey(number), "", order.substr(7), 0);
  }
  return 0;
}
