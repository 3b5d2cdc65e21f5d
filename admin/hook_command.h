// Which program an INF hook command starts, and with which parameters. The
// command comes from a package and the extraction folder usually lies below
// "Program Files (x86)", so an unquoted "%EXTRACT_DIR%\setup.exe /q" holds
// blanks: splitting it at the first blank would start "C:\Program" (and the
// shell would find a planted C:\Program.exe). The program is therefore
// looked for only where it may be: in the extraction folder, or for a bare
// name in the System folder.
#ifndef CORVALE_ADMIN_HOOK_COMMAND_H
#define CORVALE_ADMIN_HOOK_COMMAND_H

#include <functional>
#include <string>

namespace corvale {

enum HookCommandResult {
  kHookCommandOk = 0,
  kHookCommandEmpty = 1,             // nothing but blanks
  kHookCommandNoPackageFile = 2,     // under the extraction folder, but no file of it is named
  kHookCommandNoSystemProgram = 3,   // a bare name the System folder does not hold
  kHookCommandNoFile = 4,            // a path with a folder that names no existing file
  kHookCommandUnsafeName = 5,        // a bare name that is no plain file name (device names included)
  kHookCommandNotFullPath = 6,       // a relative or network path
};

struct HookCommand {
  std::wstring program;     // full path
  std::wstring parameters;
};

// Tells whether a path names an existing file (not a folder).
typedef std::function<bool(const std::wstring& path)> FileExistsTest;

// The program of an expanded hook command:
// - quoted ("...") : the quoted text, as written; the rest are parameters;
// - starting with `extract_folder` + "\": the longest prefix that ends at a
//   blank (or at the end) and names an existing file inside that folder
//   (no "." or ".." steps); candidates outside it are never tried;
// - a bare name (no "\", "/" or ":"): `system_folder` + "\" + name, or with
//   ".exe" added when the name has no extension, when that file exists;
// - any other path: a full path on a drive ("C:\..."), up to the first
//   blank, when it names an existing file exactly (the shell would
//   otherwise add ".exe" and run something else).
// Blanks are ' ' and '\t'. Leading blanks of the parameters are dropped.
int ResolveHookCommand(const std::wstring& command, const std::wstring& extract_folder,
                       const std::wstring& system_folder, const FileExistsTest& exists, HookCommand* resolved);

// What a non-zero result means, for the message and the debug output.
const wchar_t* HookCommandProblem(int result);

}  // namespace corvale

#endif
