// The operating-system facts that module conditions are written against:
// name ("windows"), bit count and "major.minor" version, cached in the
// environment properties so that a page's own values take precedence.
#ifndef CORVALE_CORE_WIN_OS_INFO_H
#define CORVALE_CORE_WIN_OS_INFO_H

#include <windows.h>

#include <string>

namespace corvale {

enum OsInfoResult {
  kOsInfoOk = 0,
  kOsInfoVersionQueryFailed = 1,
  kOsInfoNotNt = 2,
  kOsInfoUnknownArchitecture = 3,
};

struct OsInfo {
  std::string name;     // "windows"
  int bits = 0;         // 32 or 64
  std::string version;  // "6.1", "10.0", ...
};

// Cached triple when all three properties are set, else detection (stored
// back into the properties). Returns an OsInfoResult; on failure `info` is
// left empty.
int GetOsInfo(OsInfo* info);

// Windows 8.1 and later report 6.2 to programs without a compatibility
// manifest; the registry and the boot entry's description tell the truth.
// `major` is corrected in place; `minor` is replaced when the registry has
// the minor number. False (nothing changed) when the machine is not one of
// those versions or the boot entry cannot be read.
bool RefineWindowsVersion(int* major, int* minor);

// True on Windows Vista (6.0) and later, by GetOsInfo; false when the
// version is unknown.
bool IsVistaOrLater();

// True when this 32-bit process runs on 64-bit Windows.
bool IsWow64();

// The extended version information and the native processor architecture
// (GetNativeSystemInfo where present). False when the version query fails.
bool QueryVersionInfo(OSVERSIONINFOEXW* version);
WORD NativeProcessorArchitecture();

}  // namespace corvale

#endif
