// Registering an ActiveX control file with COM, the way Internet Explorer's
// own code download leaves it: optionally copied into the Windows folder's
// "Downloaded Program Files" first.
#ifndef CORVALE_ADMIN_WIN_CONTROL_REGISTRATION_H
#define CORVALE_ADMIN_WIN_CONTROL_REGISTRATION_H

#include <string>

namespace corvale {

enum ControlRegistrationResult {
  kRegistrationOk = 0,
  kRegistrationCopyFailed = 1,
  kRegistrationFailed = 2,  // neither DllRegisterServer nor RegSvr32 registered it
};

// The Windows folder + "\Downloaded Program Files".
std::wstring DownloadedProgramFilesFolder();

// Registers `path` (a copy in "Downloaded Program Files" when `copy`) by
// its DllRegisterServer; when that is missing or fails, by "RegSvr32 /s".
// `registered_path` (optional) gets the file that was registered.
int RegisterControl(const std::wstring& path, bool copy, std::wstring* registered_path);

// Calls the file's DllUnregisterServer; false when it has none or it fails.
bool UnregisterControl(const std::wstring& path);

}  // namespace corvale

#endif
