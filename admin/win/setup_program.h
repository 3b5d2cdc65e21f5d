// Running the programs a package brings (setup programs, hook commands,
// programs of APPLICATION2 modules) and the system's helpers (taskkill,
// RegSvr32) from the install manager.
#ifndef CORVALE_ADMIN_WIN_SETUP_PROGRAM_H
#define CORVALE_ADMIN_WIN_SETUP_PROGRAM_H

#include <string>

namespace corvale {

enum SetupProgramResult {
  kSetupProgramOk = 0,
  kSetupProgramNoFolder = -3,         // the path names no folder
  kSetupProgramUserDeclined = -4,     // the user would not let Internet Explorer be closed
  kSetupProgramStartFailed = -5,
  kSetupProgramTimedOut = -6,         // still running after the wait limit, or no process to wait for
};

struct SetupProgramRun {
  std::wstring program;      // full path
  std::wstring parameters;
  std::string module_name;   // shown when Internet Explorer must be closed
  std::string user_agent;    // "browserver": which browser called us
  int wait_seconds = 0;      // 0: wait until the program ends
  bool end_at_limit = false; // a program still running at the limit is ended
};

// How long a package's setup program may run before the install manager
// ends it and goes on with the next row: the machine's setting
// "SetupProgramWaitSeconds" (a DWORD under HKLM\Software\Tovarel\Corvale\corvale,
// 32-bit view, written by administrators only) when it is 1 or more, else
// 1800 (half an hour).
int PackageSetupWaitSeconds();

// Starts the program through the shell ("runas" from Windows Vista on,
// "open" before) and waits for it, checking once per second. On older
// systems called from Internet Explorer, the DRM packages that cannot be
// installed beside a running browser first ask to close it.
int RunSetupProgram(const SetupProgramRun& run);

// The System folder ("C:\Windows\system32"; for this 32-bit program on
// 64-bit Windows the system redirects it to the 32-bit one), empty when
// the system does not say.
std::wstring SystemFolder();

// The full path of a program of the System folder ("regsvr32.exe"): system
// helpers are never looked for by name, where the shell's search would try
// the program's own and the current folder first.
std::wstring SystemProgram(const wchar_t* file_name);

// Starts a program of the System folder by its full path with a hidden
// window and does not wait. False when the shell could not start it.
bool StartHiddenHelper(const wchar_t* file_name, const std::wstring& parameters);

// Removes the compatibility layers a user may have set for the program,
// which would otherwise stop it from being elevated or installing cleanly.
void RemoveCompatibilityLayer(const std::wstring& program);

}  // namespace corvale

#endif
