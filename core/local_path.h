// Which file paths the status checks and the install manager may touch: a
// path on a local disk only. A network path handed to a file system call
// makes Windows connect to that server with the user's credentials (an SMB
// session that discloses the user's NTLM hash) and reads a file the server
// chooses; a device path reaches past the file system altogether.
#ifndef CORVALE_CORE_LOCAL_PATH_H
#define CORVALE_CORE_LOCAL_PATH_H

#include <string>

namespace corvale {

// True when the text is a drive letter, a colon and a separator ("C:\x",
// "c:/x") with no second separator right after it. False for every other
// form: network paths ("\\host\share", "//host/share", "\/host"), the
// device and Win32 namespaces ("\\.\", "\\?\", "\??\"), paths relative to the
// current folder or drive ("x.exe", "\x.exe", "C:x.exe"), and the empty text.
// Whether the drive itself is a network share is for the platform to say.
bool IsDriveRootedPath(const std::string& path);

}  // namespace corvale

#endif
