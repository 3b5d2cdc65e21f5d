// Runs one program the way the install manager runs setup programs and
// prints the result code, so a test can run it under another Windows
// version than its own:  setup_runner <program> <module name> <user agent>
#include <cstdio>
#include <string>

#include "admin/win/setup_program.h"
#include "core/win/wide_text.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::printf("usage: setup_runner <program> <module name> <user agent>\n");
    return 2;
  }
  corvale::SetupProgramRun run;
  run.program = corvale::ToWide(argv[1]);
  run.module_name = argv[2];
  run.user_agent = argv[3];
  std::printf("%d\n", corvale::RunSetupProgram(run));
  return 0;
}
