// start_verb_probe.exe: starts a program the two ways the product does, so
// that a test running it as its debugger can read the shell verb each one
// passes ("open" before Windows Vista, "runas" from Vista on; Wine's
// per-program Version setting picks the system this process sees).
//
//   start_verb_probe.exe launch           ProcInstallApps of Corvale.dll
//                                         beside it (the install directory
//                                         and its manager are the test's)
//   start_verb_probe.exe setup PROGRAM    the install manager's setup-program
//                                         starter, waiting for PROGRAM
//
// Prints the result code.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "admin/win/setup_program.h"
#include "core/win/wide_text.h"
#include "module/module_api.h"

namespace {

std::string OwnDirectory() {
  char path[MAX_PATH + 1] = {0};
  GetModuleFileNameA(NULL, path, MAX_PATH);
  char* slash = std::strrchr(path, '\\');
  if (slash != NULL) *slash = '\0';
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "launch") == 0) {
    HMODULE library = LoadLibraryA((OwnDirectory() + "\\Corvale.dll").c_str());
    InstallFn install = library != NULL ? reinterpret_cast<InstallFn>(GetProcAddress(library, "ProcInstallApps")) : NULL;
    if (install == NULL) return 2;
    std::printf("%d\n", install(NULL));
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "setup") == 0) {
    corvale::SetupProgramRun run;
    run.program = corvale::ToWide(argv[2]);
    run.parameters = L"0";
    run.wait_seconds = 30;
    std::printf("%d\n", corvale::RunSetupProgram(run));
    return 0;
  }
  std::fprintf(stderr, "usage: start_verb_probe.exe launch | setup PROGRAM\n");
  return 2;
}
