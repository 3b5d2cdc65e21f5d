/*
 * Installs one CAB package in three phases: CExtract unpacks it into the job's folder, then the
 * top level of that folder decides the path. Two or more INF files fail. No INF means the single
 * .ocx is registered. One INF is parsed into a plan that either hands the whole INF to advpack's
 * RunSetupCommand or runs its hook sections and then its Add.Code entries in order. Each phase
 * first sets outcome->stage so a failure shows how far the package got, and each failure goes
 * through Fail, which records the message in the shared outcome and shows it.
 */
#include "admin/win/cab_install.h"

#include <windows.h>
#include <sddl.h>

#include <cstdio>
#include <vector>

#include "admin/hook_command.h"
#include "admin/inf_document.h"
#include "admin/inf_install_plan.h"
#include "admin/win/cabinet_extract.h"
#include "admin/win/control_registration.h"
#include "admin/win/setup_program.h"
#include "core/hex_digest.h"
#include "core/http_url.h"
#include "core/sha256.h"
#include "core/win/http_download.h"
#include "core/win/local_file.h"
#include "core/win/scoped_handles.h"
#include "core/win/wide_text.h"

namespace corvale {

const wchar_t kInstallerCaption[] = L"CorvaleAdm";

namespace {

typedef HRESULT(WINAPI* RunSetupCommandFunction)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, HANDLE*, DWORD, LPVOID);
const DWORD kRunSetupInf = 0x1;    // RSC_FLAG_INF
const DWORD kRunSetupQuiet = 0x4;  // RSC_FLAG_QUIET

// A fixed folder at the drive root, used only after PrepareCacheFolder has checked or made it.
const wchar_t kCacheFolder[] = L"C:\\Cache";
// Protected DACL: Administrators and SYSTEM full control (FILE_ALL_ACCESS),
// Users read and execute (FILE_GENERIC_READ | FILE_GENERIC_EXECUTE), each
// inherited by what is made below.
const wchar_t kCacheFolderDescriptor[] = L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";

// Texts are formatted like the rest of the manager's messages, with %s.
std::wstring Format(const wchar_t* pattern, const std::wstring& a) {
  // Only the first %s is replaced: Format(L"[%s] and [%s]", L"x") gives "[x] and [%s]".
  std::wstring text = pattern;
  std::wstring::size_type at = text.find(L"%s");
  if (at != std::wstring::npos) text.replace(at, 2, a);
  return text;
}

// Each %s takes the next value in order, and a %s with no value left becomes nothing: "%s to %s"
// with {a, b} gives "a to b", and with {a} gives "a to ".
std::wstring Format(const wchar_t* pattern, const std::vector<std::wstring>& values) {
  std::wstring text;
  size_t next = 0;
  for (const wchar_t* p = pattern; *p != 0; ++p) {
    if (p[0] == L'%' && p[1] == L's') {
      if (next < values.size()) text += values[next++];
      ++p;
    } else {
      text += *p;
    }
  }
  return text;
}

// Runs one installation for one job. It holds the job by reference and the outcome by pointer, so
// both must outlive it; InstallCabPackage guarantees a non-null outcome.
class CabInstaller {
 public:
  CabInstaller(const CabInstallJob& job, CabInstallOutcome* outcome) : job_(job), outcome_(outcome) {}

  // Returns 0 on success and 1 on any failure, and a message has already been shown in every case
  // that goes through Fail.
  int Run() {
    outcome_->stage = kStageExtractCab;
    if (!Extract()) return 1;
    outcome_->stage = kStageInfLookup;
    std::vector<std::wstring> infs = FindFiles(L"\\*.inf");
    if (infs.size() >= 2) return Fail(Format(L"Inf File ERROR: \n Too many inf files in [%s]", job_.extract_folder));
    if (infs.empty()) return InstallSingleControl();
    return InstallInf(job_.extract_folder + L"\\" + infs[0]);
  }

 private:
  // Always returns 1, so callers can write "return Fail(...)". The message box blocks until the
  // user closes it.
  int Fail(const std::wstring& message) {
    outcome_->message = message;
    ShowInstallerMessage(message);
    return 1;
  }

  // A name from the package refused because it is no plain name inside its
  // folder: the message names it and why, and so does the setup log.
  int Refused(const std::wstring& message, const std::wstring& name, const std::wstring& reason) {
    // The refused line is set before Fail, so the outcome carries both the refused name and the
    // shown message.
    outcome_->refused = L"  * Refused Name : [" + name + L"] " + reason + L"\n";
    return Fail(message);
  }

  // The steps must run in this order on one thread: context, signature check, extraction, then
  // CleanUp to destroy the context. IsCabinet accepts an encrypted signature, so an encrypted
  // package is only rejected by ExtractFile.
  bool Extract() {
    Cabinet::CExtract extract;
    if (extract.CreateFDIContext() != Cabinet::kExtractOk) {
      Fail(Format(L"Extract ERROR: Could not create FDI context:\n%s", extract.LastErrorText()));
      return false;
    }
    if (!extract.IsCabinet(job_.cabinet)) {
      Fail(Format(L"Extract ERROR: The file is not a valid Cabinet: %s", job_.cabinet));
      return false;
    }
    if (extract.ExtractFile(job_.cabinet, job_.extract_folder) != Cabinet::kExtractOk) {
      // A refused member name is reported by name and reason instead of the generic extraction
      // error text.
      if (!extract.RefusedName().empty()) {
        Refused(Format(L"Extract ERROR: Not all files could be extracted:\n Refused file name [%s]: %s",
                       std::vector<std::wstring>{extract.RefusedName(), extract.RefusedReason()}),
                extract.RefusedName(), extract.RefusedReason());
        return false;
      }
      Fail(Format(L"Extract ERROR: Not all files could be extracted:\n %s", extract.LastErrorText()));
      return false;
    }
    if (extract.CleanUp() != Cabinet::kExtractOk) {
      Fail(Format(L"CleanUp ERROR: \n %s", extract.LastErrorText()));
      return false;
    }
    return true;
  }

  // Lists plain files that match the pattern at the top of the extraction folder only, skipping
  // folders. There is no recursion, and the list is empty when nothing matches or the search
  // cannot start.
  std::vector<std::wstring> FindFiles(const wchar_t* pattern) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    ScopedFind find(FindFirstFileW((job_.extract_folder + pattern).c_str(), &found));
    if (!find) return names;
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileW(find.Get(), &found));
    return names;
  }

  int InstallSingleControl() {
    std::vector<std::wstring> controls = FindFiles(L"\\*.ocx");
    if (controls.empty()) {
      return Fail(Format(L"File ERROR: \n Can not find inf and activex(ocx) file in [%s]", job_.extract_folder));
    }
    if (controls.size() >= 2) {
      return Fail(
          Format(L"File ERROR: \n Can not find inf and Too many activex(ocx) files in [%s]", job_.extract_folder));
    }
    // Maps the registration result to this class's 0/1 convention.
    return RegisterControl(job_.extract_folder + L"\\" + controls[0], true, nullptr) == kRegistrationOk ? 0 : 1;
  }

  int InstallInf(const std::wstring& inf_path) {
    std::string text;
    if (!ReadInfText(inf_path, &text)) return 1;
    document_ = ParseInfText(text);
    InfInstallPlan plan = PlanInfInstall(document_);
    // A default installation leaves everything to advpack, so no hook or Add.Code entry is
    // processed by this class.
    if (plan.default_install) return RunDefaultInstall(inf_path);

    outcome_->stage = kStageInfHooks;
    // All hooks run before any Add.Code entry, and the first failing one stops the installation.
    for (const InfEntry& hook : plan.hooks) {
      if (RunHook(EntrySection(hook)) != 0) return 1;
    }
    outcome_->stage = kStageAddCode;
    for (const InfEntry& listing : plan.add_code) {
      if (ProcessAddCode(ReadAddCodeEntry(document_, listing)) != 0) return 1;
    }
    return 0;
  }

  // INF files come as ANSI text or, with a byte-order mark, as UTF-16.
  static bool ReadInfText(const std::wstring& path, std::string* text) {
    ScopedFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, NULL));
    if (!file) return false;
    std::string bytes;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file.Get(), buffer, sizeof(buffer), &read, NULL) && read != 0) bytes.append(buffer, read);
    // FF FE is the UTF-16 little-endian byte-order mark. The bytes after it are read as wchar_t
    // pairs, and an odd trailing byte is dropped by the division. Any other content, including
    // UTF-8 with its own mark, is kept byte for byte.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
      std::wstring wide(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
      *text = ToNarrow(wide);
    } else {
      *text = bytes;
    }
    return true;
  }

  // Loads advpack.dll on each call and frees it on return. The process handle that RunSetupCommand
  // gives back is closed by ScopedHandleObject and is not waited on here. Success depends only on
  // the returned HRESULT.
  int RunDefaultInstall(const std::wstring& inf_path) {
    ScopedLibrary advpack(LoadLibraryW(L"advpack.dll"));
    if (!advpack) return 1;
    RunSetupCommandFunction run =
        reinterpret_cast<RunSetupCommandFunction>(GetProcAddress(advpack.Get(), "RunSetupCommand"));
    if (run == NULL) return 1;
    std::string inf = ToNarrow(inf_path);
    std::string folder = ToNarrow(job_.extract_folder);
    ScopedHandleObject process;
    HRESULT result =
        run(NULL, inf.c_str(), NULL, folder.c_str(), NULL, process.Receive(), kRunSetupInf | kRunSetupQuiet, NULL);
    return FAILED(result) ? 1 : 0;
  }

  int RunHook(const std::string& section) {
    std::string run = document_.Value(section, "Run");
    // The Run value is clipped to at most kInfValueCapacity - 1 characters. A section without Run,
    // or with an empty one, starts nothing and counts as success.
    if (run.size() >= kInfValueCapacity) run.resize(kInfValueCapacity - 1);
    if (run.empty()) return 0;
    // Placeholders in the command are expanded with the extraction folder and the Downloaded
    // Program Files folder before the program and its parameters are split out.
    std::wstring command = ExpandHookCommand(ToWide(run), job_.extract_folder, DownloadedProgramFilesFolder());
    HookCommand hook;
    // No local-drive check (unlike LocalFileExists): the extraction folder is
    // the product's own.
    int resolved = ResolveHookCommand(command, job_.extract_folder, SystemFolder(), IsExistingFileNotFolder, &hook);
    // The resolver's reason goes only to the debugger output; the user sees just the command that
    // could not start.
    if (resolved != kHookCommandOk) {
      OutputDebugStringW((L"[Skellan] hook not started, " + std::wstring(HookCommandProblem(resolved)) + L": " +
                          command + L"\n")
                             .c_str());
      return Fail(Format(L"%s Launch Fail!", command));
    }
    // The setup program is started with the job's module name and user agent.
    SetupProgramRun program;
    program.program = hook.program;
    program.parameters = hook.parameters;
    program.module_name = job_.module_name;
    program.user_agent = job_.user_agent;
    if (RunSetupProgram(program) != kSetupProgramOk) return Fail(Format(L"%s Launch Fail!", command));
    return 0;
  }

  // A file named by a URL is fetched only from the module server, and
  // only in a way that proves it is the file the site meant: the INF gives
  // its SHA-256 ("Hash", checked after the download), or it comes over HTTPS
  // whose certificate passes every check. The package's own digest does not
  // cover it, and it is copied to a machine-wide folder and registered.
  bool FromModuleServer(const std::string& url) const { return IsSameServer(url, job_.server_url); }

  // Returns an empty string when hashing fails. An empty string never equals the non-empty digest
  // it is compared with, so such a file is refused.
  static std::string Sha256Text(const std::string& data) {
    SecretBytes digest;
    if (Sha256Digest(data.data(), data.size(), &digest) != 0) return std::string();
    return HexDigest(digest.data(), digest.size());
  }

  // Checks run in this order: module server, scheme, Hash, download, digest match, write. The file
  // is written to target, which ProcessAddCode passes as its path inside the extraction folder, so
  // a fetched file is then copied like a file from the cabinet.
  int FetchFile(const AddCodeEntry& entry, const std::wstring& target) {
    std::wstring url = ToWide(entry.source);
    if (!FromModuleServer(entry.source)) {
      return Fail(Format(L"Installation file refused: it is not on the module server. [%s]", url));
    }
    HttpUrl parsed;
    bool secure = ParseHttpUrl(entry.source, &parsed) == kSchemeHttps;
    std::string digest = AddCodeDigest(entry);
    // A Hash that is present but unusable is refused instead of falling back to trusting HTTPS.
    if (digest.empty() && !entry.hash.empty()) {
      return Fail(Format(L"Installation file refused: its Hash is not 64 hexadecimal digits. [%s]", url));
    }
    // The accepted cases are: digest over http or https (the certificate is not validated), or no
    // digest over https with full certificate validation. No digest over http is refused.
    if (digest.empty() && !secure) {
      return Fail(Format(L"Installation file refused: the INF gives no Hash (SHA-256) for a file fetched over "
                         L"http. [%s]",
                         url));
    }
    TransferRules rules = PackageTransfer(job_.server_url);
    rules.validate_certificate = digest.empty();  // without a digest only the channel vouches for the file
    std::string data;
    int result = DownloadToString(entry.source, rules, NULL, 0, 0, &data);
    if (result != 0) {
      // The certificate message is used only when validation was requested. The other download
      // failures all get the generic message.
      if (rules.validate_certificate && IsCertificateError(result)) {
        return Fail(Format(L"Installation file refused: the server's certificate does not pass validation and the "
                           L"INF gives no Hash. [%s]",
                           url));
      }
      return Fail(Format(L"Installation files download error. [%s]", url));
    }
    if (!digest.empty() && Sha256Text(data) != digest) {
      return Fail(Format(L"Installation file refused: it does not match its Hash. [%s]", url));
    }
    // CREATE_ALWAYS replaces any file of that name already in the extraction folder.
    ScopedFile file(CreateFileW(target.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL));
    DWORD written = 0;
    if (!file || !WriteFile(file.Get(), data.data(), static_cast<DWORD>(data.size()), &written, NULL) ||
        written != data.size()) {
      return Fail(Format(L"Installation files write error. [%s]", target));
    }
    return 0;
  }

  // These WinINet error codes mark a failed certificate check, as distinct from other download
  // errors.
  static bool IsCertificateError(int code) {
    return code == ERROR_INTERNET_INVALID_CA || code == ERROR_INTERNET_SEC_CERT_CN_INVALID ||
           code == ERROR_INTERNET_SEC_CERT_DATE_INVALID || code == ERROR_INTERNET_SEC_CERT_REV_FAILED ||
           code == ERROR_INTERNET_SEC_CERT_REVOKED || code == ERROR_INTERNET_SEC_CERT_ERRORS ||
           code == ERROR_INTERNET_SEC_INVALID_CERT || code == ERROR_INTERNET_SEC_CERT_NO_REV;
  }

  // The cache folder holds files that are registered machine-wide. Made at
  // the drive's root it would inherit the root's descriptor, which lets
  // every user create and change what lies below: it is made with its own
  // (Administrators and SYSTEM full control, Users read and execute,
  // nothing inherited). A link or junction in its place is never used: the
  // files would land wherever it points.
  static bool PrepareCacheFolder() {
    // When the folder is missing, it is created with the descriptor above. The CreateDirectoryW
    // result is not checked: the attributes are read again, so a failed creation, or something
    // else appearing at the path meanwhile, is caught by the test below.
    DWORD attributes = GetFileAttributesW(kCacheFolder);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      PSECURITY_DESCRIPTOR descriptor = NULL;
      if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kCacheFolderDescriptor, SDDL_REVISION_1, &descriptor,
                                                                NULL)) {
        OutputDebugStringW(L"[Skellan] cache folder: no security descriptor\n");
        return false;
      }
      SECURITY_ATTRIBUTES security;
      security.nLength = sizeof(security);
      security.lpSecurityDescriptor = descriptor;
      security.bInheritHandle = FALSE;
      CreateDirectoryW(kCacheFolder, &security);
      LocalFree(descriptor);
      attributes = GetFileAttributesW(kCacheFolder);
    }
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      OutputDebugStringW(L"[Skellan] cache folder: missing, not a folder, or a link; not used\n");
      return false;
    }
    return true;
  }

  // An unknown folder code leaves length at 0 and gives an empty string. A length above MAX_PATH
  // means the buffer was too small, and that also gives an empty string. Callers treat an empty
  // string as a copy failure.
  static std::wstring DestinationFolder(int folder) {
    wchar_t path[MAX_PATH + 1];
    UINT length = 0;
    if (folder == kFolderWindows) length = GetWindowsDirectoryW(path, MAX_PATH + 1);
    if (folder == kFolderSystem) length = GetSystemDirectoryW(path, MAX_PATH + 1);
    if (folder == kFolderCache) return PrepareCacheFolder() ? std::wstring(kCacheFolder) : std::wstring();
    if (length == 0 || length > MAX_PATH) return std::wstring();
    return std::wstring(path, length);
  }

  // "%d,%d,%d,%d" of the file's fixed version, empty without one.
  static std::wstring FileVersionText(const std::wstring& path) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    // A missing file or one without a version resource gives an empty string, which
    // ShouldReplaceFile receives as "no existing version".
    if (size == 0) return std::wstring();
    std::vector<char> block(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return std::wstring();
    VS_FIXEDFILEINFO* fixed = NULL;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || fixed == NULL ||
        length < sizeof(VS_FIXEDFILEINFO)) {
      return std::wstring();
    }
    wchar_t text[64];
    // For example, dwFileVersionMS 0x00020001 and dwFileVersionLS 0x00030004 give "2,1,3,4".
    swprintf(text, 64, L"%d,%d,%d,%d", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
             HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
    return text;
  }

  // Handles one Add.Code entry in this order: name check, obtain the source, destination folder,
  // version decision, copy, then optional registration and hook. Any failure stops the whole
  // installation.
  int ProcessAddCode(const AddCodeEntry& entry) {
    std::wstring name = ToWide(entry.file_name);
    const std::string problem = FileNameProblem(entry.file_name);
    if (!problem.empty()) {
      return Refused(Format(L"Installation files write error. [%s] Refused file name: %s",
                            std::vector<std::wstring>{name, ToWide(problem)}),
                     name, ToWide(problem));
    }
    // The source is always the file in the extraction folder. For an http source, FetchFile first
    // downloads it to this path.
    std::wstring source = job_.extract_folder + L"\\" + name;
    switch (AddCodeSource(entry)) {
      case kSourceThisCab:
        break;
      case kSourceHttp:
        if (FetchFile(entry, source) != 0) return 1;
        break;
      default:
        return Fail(Format(L"Installation files download error. [%s]", ToWide(entry.source)));
    }

    std::wstring folder = DestinationFolder(AddCodeDestination(entry));
    if (folder.empty()) return Fail(Format(L"fail copy file. [%s to %s]", std::vector<std::wstring>{source, name}));
    std::wstring target = folder + L"\\" + name;
    std::wstring existing = FileVersionText(target);
    // The file's current version at the destination is compared with the INF's FileVersion. An
    // absent or unversioned target gives an empty existing version.
    const bool replace = ShouldReplaceFile(ToNarrow(existing), entry.file_version);
    OutputDebugStringW((L"[Skellan] Add.Code " + target + L" [" + existing + L"] against fileversion [" +
                        ToWide(entry.file_version) + L"]: " + (replace ? L"copied, " : L"kept, ") +
                        ToWide(FileReplaceReason(DecideFileReplace(ToNarrow(existing), entry.file_version))) +
                        L"\n")
                           .c_str());
    // When the decision is to keep the existing file, nothing is copied, but registration and the
    // hook below still run against the file at target.
    if (replace && !CopyFileW(source.c_str(), target.c_str(), FALSE)) {
      // When the target had a version, the message shows both files' versions.
      if (!existing.empty()) {
        return Fail(Format(L"fail copy file. [%s:%s to %s:%s]",
                           std::vector<std::wstring>{source, FileVersionText(source), target, existing}));
      }
      return Fail(Format(L"fail copy file. [%s to %s]", std::vector<std::wstring>{source, target}));
    }
    // The copy at target is registered, not the file in the extraction folder.
    if (entry.register_server && RegisterControl(target, false, nullptr) != kRegistrationOk) return 1;
    if (!entry.hook.empty() && RunHook(entry.hook) != 0) return 1;
    return 0;
  }

  const CabInstallJob& job_;
  CabInstallOutcome* outcome_;
  // Kept after parsing so that RunHook can read the hook sections named by Add.Code entries.
  InfDocument document_;
};

}  // namespace

// With no owner window, the box blocks only the calling thread.
void ShowInstallerMessage(const std::wstring& text) {
  MessageBoxW(NULL, text.c_str(), kInstallerCaption, MB_OK | MB_ICONEXCLAMATION);
}

// A null outcome is replaced by a local one that is discarded, so CabInstaller can always write to
// it.
int InstallCabPackage(const CabInstallJob& job, CabInstallOutcome* outcome) {
  CabInstallOutcome ignored;
  if (outcome == nullptr) outcome = &ignored;
  CabInstaller installer(job, outcome);
  return installer.Run();
}

}  // namespace corvale
