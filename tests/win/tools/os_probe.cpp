// Prints what the environment detection sees in this process, so that tests
// can run it under other Windows versions (Wine's per-program Version
// setting): "status|name|bits|version", then one line per argument with the
// argument's path macros expanded.
#include <cstdio>

#include "core/win/os_info.h"
#include "core/win/path_macros.h"

int main(int argc, char** argv) {
  corvale::OsInfo os;
  int status = corvale::GetOsInfo(&os);
  std::printf("%d|%s|%d|%s\n", status, os.name.c_str(), os.bits, os.version.c_str());
  for (int i = 1; i < argc; ++i) std::printf("%s\n", corvale::ExpandPathMacros(argv[i], false, false).c_str());
  return 0;
}
