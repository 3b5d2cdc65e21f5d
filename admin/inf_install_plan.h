// What a package's INF file asks the installer to do: either the platform's
// default installation, or a list of setup hooks and "Add.Code" files. Only
// decisions live here; the Windows side carries them out.
#ifndef CORVALE_ADMIN_INF_INSTALL_PLAN_H
#define CORVALE_ADMIN_INF_INSTALL_PLAN_H

#include <string>
#include <vector>

#include "admin/inf_document.h"

namespace corvale {

// Values are read into buffers of this many characters, terminator included.
const std::string::size_type kInfValueCapacity = 520;

struct InfInstallPlan {
  bool default_install = false;   // run the INF's default install section
  std::vector<InfEntry> hooks;    // "Setup Hooks" entries, in order
  std::vector<InfEntry> add_code; // "Add.Code" entries, in order
};

// Walks the sections in file order: a [Version] whose "AdvancedINF" is
// below 2.0 (absent counts as 0), or a [DefaultInstall], means the default
// installation and ends the walk; "Setup Hooks" and "Add.Code" entries are
// collected (values cut to the buffer size); other sections are ignored.
InfInstallPlan PlanInfInstall(const InfDocument& document);

// The leading number of a text ("2.0", " 1.5x"), 0 when there is none.
double LeadingNumber(const std::string& text);

// The section an "Add.Code" or "Setup Hooks" entry points at: its value, or
// its name when the value is empty.
std::string EntrySection(const InfEntry& entry);

// A hook's "Run" command: every """ becomes " (until none is left), then
// "%EXTRACT_DIR%" and "%OBJECT_DIR%" are replaced by the two folders.
std::string ExpandHookCommand(const std::string& run, const std::string& extract_folder,
                              const std::string& object_folder);
// The same in wide text, so that folders whose names the ANSI code page
// cannot write (a Korean folder on an English system) stay intact.
std::wstring ExpandHookCommand(const std::wstring& run, const std::wstring& extract_folder,
                               const std::wstring& object_folder);

// One "Add.Code" file, read from its own section.
struct AddCodeEntry {
  std::string file_name;       // the name in [Add.Code]
  std::string file_version;    // "fileversion", "a,b,c,d"
  std::string source;          // first "file..." key other than "fileversion"
  std::string clsid;
  std::string dest_dir;        // "10" Windows folder, "11" System folder
  bool register_server = false;  // "registerserver" is "yes"
  std::string hook;            // a hook section to run afterwards
  std::string hash;            // "Hash": the SHA-256 of a file fetched over http(s)
};

AddCodeEntry ReadAddCodeEntry(const InfDocument& document, const InfEntry& listing);

enum AddCodeSourceKind {
  kSourceThisCab = 0,  // "thiscab": the file extracted from the package
  kSourceHttp = 1,     // a URL beginning with "http"
  kSourceUnknown = 2,  // anything else: nothing to install
};
int AddCodeSource(const AddCodeEntry& entry);

// The entry's "Hash" as 64 lower-case hex digits; empty when it has none or
// when it is not exactly 64 hexadecimal digits (either case).
std::string AddCodeDigest(const AddCodeEntry& entry);

enum AddCodeFolder {
  kFolderWindows = 10,
  kFolderSystem = 11,
  kFolderCache = 0,  // the cache folder on drive C
};
// "destdir" decides when it names a folder; otherwise the runtime DLLs
// (mfc42.dll, msvcrt.dll, olepro32.dll) go to the System folder and every
// other file to the cache folder.
int AddCodeDestination(const AddCodeEntry& entry);

// Whether an "Add.Code" file replaces the one already at its destination.
// Versions compare piece by piece as numbers (CompareVersion), so an
// existing 10,0,0,1 is kept against a declared 9,0,0,1.
enum FileReplaceDecision {
  kReplaceNoExistingVersion = 0,  // missing file, or one without a version
  kReplaceDeclaredNewer = 1,
  kKeepExistingSameOrNewer = 2,
  kKeepDeclaredUnreadable = 3,    // "fileversion" is not up to four numbers
};
FileReplaceDecision DecideFileReplace(const std::string& existing_version, const std::string& declared_version);
bool ShouldReplaceFile(const std::string& existing_version, const std::string& declared_version);
// Why a decision was taken, for the debug output.
const char* FileReplaceReason(FileReplaceDecision decision);

// A declared file version: one to four pieces of decimal digits (at most
// five each), separated by "," or ".", blanks around a piece allowed.
bool IsDeclaredFileVersion(const std::string& version);

// A name that stays inside the folder it is joined to and names a file
// there: not empty, no folder separators or drive colon, no control
// characters or wildcard and pipe characters (* ? " < > |), no device name,
// and not ending in a dot or a blank (Windows drops those, so "." and ".."
// and "..." or "a.exe." would name something else than the text says).
// Names from INF files, cabinets and URLs are checked with it before use.
bool IsPlainFileName(const std::string& name);
// Why a name is no plain file name ("it would leave its folder", "it names
// a Windows device", ...), for the messages that refuse it; empty when it is
// one.
std::string FileNameProblem(const std::string& name);

// A Windows device name (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1-9,
// LPT1-9, any case), with or without an extension: "nul.cab" opens the
// device, not a file.
bool IsDeviceName(const std::string& name);

}  // namespace corvale

#endif
