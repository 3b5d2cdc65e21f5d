// Sends one setup-log report the way the install manager does, from a
// manager filled from a parameter string, and prints SendSetupLog's result;
// a test runs it under a debugger to read the manager's debug lines.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "admin/parameter_map.h"
#include "admin/win/setup_log.h"
#include "core/win/wide_text.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: send_setup_log PARAMETERS CODE MODULE VERSION DETAIL\n");
    return 2;
  }
  corvale::ParameterMap parameters;
  corvale::ParseParameterString(argv[1], &parameters);
  corvale::CLogManager log;
  if (log.Initialize(parameters) != 0) return 3;
  int sent = corvale::SendSetupLog(std::atoi(argv[2]), &log, corvale::ToWide(argv[3]), corvale::ToWide(argv[4]),
                                   corvale::ToWide(argv[5]));
  std::printf("%d\n", sent);
  return 0;
}
