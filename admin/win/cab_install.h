// Installing a CAB package: extraction, then its single INF file (the
// platform's default installation, or setup hooks and "Add.Code" files), or
// without an INF its single ActiveX control.
#ifndef CORVALE_ADMIN_WIN_CAB_INSTALL_H
#define CORVALE_ADMIN_WIN_CAB_INSTALL_H

#include <string>

namespace corvale {

// Installer stage codes: how far a package got before it failed.
enum InstallerStage {
  kStageNone = 0,
  kStageRunExe = 30,
  kStageExtractCab = 31,
  kStageInfLookup = 32,
  kStageInfHooks = 33,
  kStageAddCode = 34,
};

struct CabInstallJob {
  std::wstring cabinet;         // the verified package
  std::wstring extract_folder;  // fresh folder, no trailing backslash
  std::string server_url;       // "skellanurl": where Add.Code files may come from
  std::string user_agent;       // "browserver", for running setup programs
  std::string module_name;
};

struct CabInstallOutcome {
  int stage = 0;             // InstallerStage reached (31 to 34)
  std::wstring message;      // the text shown for the failure, if any
  std::wstring refused;      // "  * Refused Name : [name] reason\n" when a package's name was refused
};

// 0 when the package was installed; otherwise non-zero with the stage and
// the message the user was shown. Every failure shows a message box.
int InstallCabPackage(const CabInstallJob& job, CabInstallOutcome* outcome);

// The caption of the installer's message boxes.
extern const wchar_t kInstallerCaption[];

// Shows a message box on the worker thread and waits for the user.
void ShowInstallerMessage(const std::wstring& text);

}  // namespace corvale

#endif
