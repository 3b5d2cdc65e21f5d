/*
 * Wraps the FDI functions of Cabinet.dll, loaded at run time, to check and unpack a single cabinet
 * into a folder. FDI calls plain function callbacks for file I/O and notifications. Each CExtract
 * therefore registers itself for its thread in a process-wide table, and the write and notify
 * callbacks find it through Current. The calls go CreateFDIContext, IsCabinet, ExtractFile,
 * CleanUp, all on the thread that made the context. During the copy each member name is checked,
 * the file is written under the target folder with its declared size enforced, and it is given its
 * stored time stamp. The first failure is kept for LastErrorText.
 */
#include "admin/win/cabinet_extract.h"

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "admin/cabinet_member_name.h"
#include "core/win/scoped_handles.h"
#include "core/win/wide_text.h"

namespace corvale {
namespace Cabinet {

namespace {

// FDI takes paths as ANSI text of at most this many characters.
const size_t kMaxAnsiPath = 250;

// These signatures match the FDI exports that are resolved with GetProcAddress.
typedef HFDI(DIAMONDAPI* FdiCreateFunction)(PFNALLOC, PFNFREE, PFNOPEN, PFNREAD, PFNWRITE, PFNCLOSE, PFNSEEK,
                                            int, PERF);
typedef BOOL(DIAMONDAPI* FdiIsCabinetFunction)(HFDI, INT_PTR, PFDICABINETINFO);
typedef BOOL(DIAMONDAPI* FdiCopyFunction)(HFDI, char*, char*, int, PFNFDINOTIFY, PFNFDIDECRYPT, void*);
typedef BOOL(DIAMONDAPI* FdiDestroyFunction)(HFDI);

// Which instance each thread is using. The FDI callbacks look themselves up
// here; a table rather than thread-local storage so that an instance
// destroyed on another thread still takes its entry with it.
class InstanceTable {
 public:
  InstanceTable() { InitializeCriticalSection(&lock_); }
  // Returns nullptr when the thread has no entry. Claim keeps at most one entry per thread.
  CExtract* Find(DWORD thread) {
    EnterCriticalSection(&lock_);
    CExtract* found = nullptr;
    for (const auto& entry : entries_) {
      if (entry.first == thread) found = entry.second;
    }
    LeaveCriticalSection(&lock_);
    return found;
  }
  // False when the thread already has another instance.
  bool Claim(DWORD thread, CExtract* instance) {
    EnterCriticalSection(&lock_);
    bool claimed = true;
    for (const auto& entry : entries_) {
      if (entry.first == thread && entry.second != instance) claimed = false;
    }
    if (claimed) {
      // Claiming again moves the instance's single entry to the given thread, so an instance never
      // has two entries.
      Remove(instance);
      entries_.push_back(std::make_pair(thread, instance));
    }
    LeaveCriticalSection(&lock_);
    return claimed;
  }
  void Release(CExtract* instance) {
    EnterCriticalSection(&lock_);
    Remove(instance);
    LeaveCriticalSection(&lock_);
  }

 private:
  // Removes only the first match, which is enough because Claim keeps one entry per instance.
  void Remove(CExtract* instance) {
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].second == instance) {
        entries_.erase(entries_.begin() + i);
        return;
      }
    }
  }
  CRITICAL_SECTION lock_;
  std::vector<std::pair<DWORD, CExtract*> > entries_;
};

// The table is built on first use and shared by every instance in the process.
InstanceTable& Instances() {
  static InstanceTable table;
  return table;
}

// Returns the file's first four bytes, or an empty string when the file cannot be opened or is
// shorter than that. The handle is closed before the bytes are compared.
std::string Signature(const std::wstring& path) {
  ScopedFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              NULL));
  if (!file) return std::string();
  char bytes[4] = {0, 0, 0, 0};
  DWORD read = 0;
  BOOL ok = ReadFile(file.Get(), bytes, sizeof(bytes), &read, NULL);
  file.Reset();
  if (!ok || read != sizeof(bytes)) return std::string();
  return std::string(bytes, sizeof(bytes));
}

// FDI's memory callbacks use the C runtime heap.
FNALLOC(Allocate) { return std::malloc(cb); }
FNFREE(Release) { std::free(pv); }

// The ANSI name from FDI is widened. An open for writing gets read and write access, and _O_CREAT
// truncates through CREATE_ALWAYS. pmode plays no part, and -1 is the failure value FDI expects.
// IsCabinet also calls this directly.
FNOPEN(OpenFile) {
  if (pszFile == NULL) return -1;
  const bool writing = (oflag & (_O_WRONLY | _O_RDWR)) != 0;
  HANDLE file = CreateFileW(ToWide(pszFile).c_str(), writing ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                            FILE_SHARE_READ, NULL, (oflag & _O_CREAT) != 0 ? CREATE_ALWAYS : OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  (void)pmode;
  if (file == INVALID_HANDLE_VALUE) return -1;
  return reinterpret_cast<INT_PTR>(file);
}

// (UINT)-1 is FDI's failure value for reads and writes.
FNREAD(ReadFromFile) {
  DWORD read = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(hf), pv, cb, &read, NULL)) return static_cast<UINT>(-1);
  return read;
}

// Writes go through the thread's instance so that the declared-size limit and error recording
// apply. Without an instance it is a plain write.
FNWRITE(WriteToFile) {
  CExtract* instance = CExtract::Current();
  if (instance != nullptr) return instance->Write(hf, pv, cb);
  DWORD written = 0;
  if (!WriteFile(reinterpret_cast<HANDLE>(hf), pv, cb, &written, NULL)) return static_cast<UINT>(-1);
  return written;
}

FNCLOSE(CloseFile) { return CloseHandle(reinterpret_cast<HANDLE>(hf)) ? 0 : -1; }

// Maps C seek origins to SetFilePointer, moving by a 32-bit distance and returning the new low
// position, or -1 on failure.
FNSEEK(SeekFile) {
  DWORD method = seektype == SEEK_CUR ? FILE_CURRENT : seektype == SEEK_END ? FILE_END : FILE_BEGIN;
  DWORD position = SetFilePointer(reinterpret_cast<HANDLE>(hf), dist, NULL, method);
  if (position == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return -1;
  return static_cast<__LONG32>(position);
}

// Returning -1 aborts FDICopy, which happens when the thread has no instance. Notifications other
// than the three handled are accepted with 0.
FNFDINOTIFY(Notify) {
  CExtract* instance = CExtract::Current();
  if (instance == nullptr) return -1;
  switch (fdint) {
    case fdintCOPY_FILE:
      return instance->CopyFileNotification(pfdin->psz1, pfdin->cb);
    case fdintCLOSE_FILE_INFO:
      return instance->CloseFileNotification(pfdin->hf, pfdin->date, pfdin->time);
    case fdintNEXT_CABINET:
      // Cabinet sets spanning several files are not used for packages.
      instance->Fail(kExtractCabinetNotFound, 0);
      return -1;
    default:
      return 0;
  }
}

bool CreateFolderPath(const std::wstring& folder) {
  if (CreateDirectoryW(folder.c_str(), NULL) || GetLastError() == ERROR_ALREADY_EXISTS) return true;
  std::wstring::size_type slash = folder.find_last_of(L"\\/");
  if (slash == std::wstring::npos || slash == 0) return false;
  if (!CreateFolderPath(folder.substr(0, slash))) return false;
  return CreateDirectoryW(folder.c_str(), NULL) || GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace

// Codes 1 to 11 are FDI's own erfOper values, which is why failures pass erfOper straight through.
// Codes from 1000 up belong to this wrapper.
std::wstring ExtractErrorText(int code) {
  switch (code) {
    case 0: return L"Success";
    case 1: return L"Cabinet file (or part of splitted CAB) not found";
    case 2: return L"The file is not a cabinet";
    case 3: return L"Unknown cabinet version";
    case 4: return L"Corrupt cabinet";
    case 5: return L"Memory allocation failed";
    case 6: return L"Unknown compression type";
    case 7: return L"Failure decompressing data";
    case 8: return L"Failure writing to target file";
    case 9: return L"Cabinets in set have different RESERVE sizes";
    case 10: return L"Cabinet returned on fdintNEXT_CABINET is incorrect";
    case 11: return L"User aborted";
    case 1000: return L"Could not load Cabinet.dll";
    case 1001: return L"Could not load Wininet.dll";
    case 1002: return L"Invalid parameters passed to extraction function. Read the documentation!";
    case 1003: return L"Could not read CAB file";
    case 1004: return L"The specified resource could not be opened.";
    case 1005: return L"The path is too long. (Max 250 Ansii characters or approx 100 Unicode characters).";
    case 1006: return L"An internet error occurred.";
    case 1007: return L"The CAB archive is not encrypted but a decryption key was set.";
    case 1008: return L"The CAB archive is encrypted but no decryption key was set.";
    case 1009: return L"Invalid CAB file: Extracted file is longer than declared in fdintCOPY_FILE";
    case 1010: return L"Internet Explorer is switched to Offline mode.";
    case 1011: return L"Cabinet.dll does not support calling the same CAB context from two different threads.";
    case 1012:
      return L"There must be only one CExtract instance per thread at the same time! Call CleanUp() before you use "
             L"another instance in the same thread!";
    default: return L"Unknown error";
  }
}

// Appends the system's explanation with trailing line breaks removed, for example "text\nError 5:
// " followed by that text. The buffer from FormatMessageW is freed, and a fixed sentence stands in
// when the system gives none.
std::wstring SystemErrorText(const std::wstring& text, DWORD system_error) {
  wchar_t* system_text = NULL;
  DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                    FORMAT_MESSAGE_IGNORE_INSERTS,
                                NULL, system_error, 0, reinterpret_cast<wchar_t*>(&system_text), 0, NULL);
  std::wstring explanation;
  if (length != 0 && system_text != NULL) {
    explanation.assign(system_text, length);
    while (!explanation.empty() && (explanation.back() == L'\n' || explanation.back() == L'\r')) explanation.pop_back();
  }
  if (system_text != NULL) LocalFree(system_text);
  if (explanation.empty()) explanation = L"Microsoft has no explanation for this error code.";
  wchar_t number[16];
  swprintf(number, 16, L"%d", static_cast<int>(system_error));
  return text + L"\nError " + number + L": " + explanation;
}

// output_ is -1 while no member file is open.
CExtract::CExtract()
    : context_(NULL), thread_(0), last_error_(kExtractOk), system_error_(0), encrypted_(false),
      output_(-1), remaining_(0) {
  ZeroMemory(&error_, sizeof(error_));
}

CExtract::~CExtract() {
  if (context_ != NULL && OnThisThread()) CleanUp();
  // A context made on another thread cannot be destroyed from here (nor one
  // FDI would not destroy); the library then stays loaded rather than
  // pulling code from under it.
  if (context_ != NULL) library_.Release();
  // The table entry is removed in every case, so Current never returns a destroyed instance.
  Instances().Release(this);
}

CExtract* CExtract::Current() { return Instances().Find(GetCurrentThreadId()); }

bool CExtract::OnThisThread() const { return thread_ == GetCurrentThreadId(); }

// Used for failures outside a copy: it overwrites any earlier error and clears the system error,
// unlike Fail, which keeps the first failure.
int CExtract::Refuse(int code) {
  last_error_ = code;
  system_error_ = 0;
  return code;
}

void CExtract::Fail(int code, DWORD system_error) {
  // The first failure inside a copy is the one worth telling.
  if (last_error_ != kExtractOk) return;
  last_error_ = code;
  system_error_ = system_error;
}

int CExtract::CreateFDIContext() {
  // A second call on the creating thread succeeds without doing anything.
  if (context_ != NULL) return OnThisThread() ? Refuse(kExtractOk) : Refuse(kExtractOtherThread);
  // The thread is claimed before anything is loaded, and each failure below releases the claim so
  // the thread can try again.
  if (!Instances().Claim(GetCurrentThreadId(), this)) return Refuse(kExtractSecondInstance);
  thread_ = GetCurrentThreadId();
  last_error_ = kExtractOk;
  system_error_ = 0;
  // The library is loaded only if it is not already held, for example after an earlier FDICreate
  // failure on this instance.
  if (!library_) library_.Reset(LoadLibraryW(L"Cabinet.dll"));
  if (!library_) {
    Fail(kExtractNoCabinetDll, GetLastError());
    Instances().Release(this);
    return last_error_;
  }
  FdiCreateFunction create = reinterpret_cast<FdiCreateFunction>(GetProcAddress(library_.Get(), "FDICreate"));
  if (create == NULL) {
    Fail(kExtractNoCabinetDll, GetLastError());
    Instances().Release(this);
    return last_error_;
  }
  context_ = create(Allocate, Release, OpenFile, ReadFromFile, WriteToFile, CloseFile, SeekFile, cpuUNKNOWN, &error_);
  if (context_ == NULL) {
    // An erfOper of 0 falls back to the bad-parameters code, so a failure never reads as success.
    Fail(error_.erfOper != 0 ? error_.erfOper : static_cast<int>(kExtractBadParameters), 0);
    Instances().Release(this);
    return last_error_;
  }
  return kExtractOk;
}

// The signature test works even without a context. An encrypted signature returns true with
// encrypted_ set. With a context, FDIIsCabinet then checks the cabinet header as well.
bool CExtract::IsCabinet(const std::wstring& path) {
  encrypted_ = false;
  if (context_ != NULL && !OnThisThread()) {
    Refuse(kExtractOtherThread);
    return false;
  }
  std::string signature = Signature(path);
  if (signature == "CRYP") {
    encrypted_ = true;
    return true;
  }
  if (signature != "MSCF") {
    Refuse(kExtractNotACabinet);
    return false;
  }
  if (context_ == NULL) return true;
  FdiIsCabinetFunction is_cabinet = reinterpret_cast<FdiIsCabinetFunction>(GetProcAddress(library_.Get(), "FDIIsCabinet"));
  if (is_cabinet == NULL) {
    Refuse(kExtractNoCabinetDll);
    return false;
  }
  INT_PTR file = OpenFile(const_cast<char*>(ToNarrow(path).c_str()), _O_BINARY | _O_RDONLY, 0);
  if (file == -1) {
    Refuse(kExtractReadFailed);
    return false;
  }
  FDICABINETINFO info;
  ZeroMemory(&info, sizeof(info));
  BOOL accepted = is_cabinet(context_, file, &info);
  // The file is closed whether or not FDI accepted it.
  CloseFile(file);
  if (!accepted) Refuse(kExtractNotACabinet);
  return accepted != FALSE;
}

// Resets the error state and the refused name, then checks the signature, splits the path into the
// name and a folder with a trailing separator as FDICopy takes them, and creates the target folder
// before the copy starts.
int CExtract::ExtractFile(const std::wstring& cabinet, const std::wstring& folder) {
  if (context_ == NULL) return Refuse(kExtractBadParameters);
  if (!OnThisThread()) return Refuse(kExtractOtherThread);
  last_error_ = kExtractOk;
  system_error_ = 0;
  refused_name_.clear();
  refused_reason_.clear();

  std::string signature = Signature(cabinet);
  if (signature.empty()) return Refuse(kExtractReadFailed);
  // No key is ever set, so an encrypted cabinet cannot be opened.
  if (signature == "CRYP") return Refuse(kExtractNoKey);
  if (signature != "MSCF") return Refuse(kExtractNotACabinet);

  std::wstring::size_type slash = cabinet.find_last_of(L"\\/");
  if (slash == std::wstring::npos || folder.empty()) return Refuse(kExtractBadParameters);
  std::string name = ToNarrow(cabinet.substr(slash + 1));
  std::string path = ToNarrow(cabinet.substr(0, slash + 1));
  // For C:\pkg\a.cab, the path "C:\pkg\" is 7 characters and the name "a.cab" is 5, giving 12
  // against the limit of 250. The target folder is held to the same limit.
  if (path.size() + name.size() > kMaxAnsiPath || ToNarrow(folder).size() > kMaxAnsiPath) {
    return Refuse(kExtractPathTooLong);
  }
  folder_ = folder;
  while (!folder_.empty() && (folder_.back() == L'\\' || folder_.back() == L'/')) folder_.pop_back();
  if (!CreateFolderPath(folder_)) {
    Fail(kExtractWriteFailed, GetLastError());
    return last_error_;
  }

  FdiCopyFunction copy = reinterpret_cast<FdiCopyFunction>(GetProcAddress(library_.Get(), "FDICopy"));
  if (copy == NULL) return Refuse(kExtractNoCabinetDll);
  // &name[0] is passed because FDICopy takes non-const strings. The callbacks reach this instance
  // through the thread table.
  BOOL copied = copy(context_, &name[0], &path[0], 0, Notify, NULL, this);
  // A member file left open by an aborted copy is closed here.
  if (output_ != -1) {
    CloseFile(output_);
    output_ = -1;
  }
  if (!copied) {
    // A failure recorded by a callback wins over erfOper, because Fail keeps the first failure.
    Fail(error_.erfOper != 0 ? error_.erfOper : static_cast<int>(kExtractCorrupt), 0);
    return last_error_;
  }
  return last_error_;
}

// Returning -1 aborts the whole copy. The refused name and reason are recorded only when no
// earlier failure exists, so they always belong to the failure that is reported.
INT_PTR CExtract::CopyFileNotification(const char* name, long size) {
  if (name == NULL) {
    Fail(kExtractCorrupt, 0);
    return -1;
  }
  const std::string problem = CabinetMemberNameProblem(name);
  if (!problem.empty()) {
    if (last_error_ == kExtractOk) {
      refused_name_ = ToWide(name);
      refused_reason_ = ToWide(problem);
    }
    Fail(kExtractCorrupt, 0);
    return -1;
  }
  std::wstring target = folder_ + L"\\" + ToWide(name);
  // The full path of each member is also held to the ANSI limit.
  if (ToNarrow(target).size() > kMaxAnsiPath) {
    Fail(kExtractPathTooLong, 0);
    return -1;
  }
  std::wstring::size_type slash = target.find_last_of(L"\\/");
  // Members inside subfolders get those folders created. When slash equals the folder's length,
  // the member lies directly in the folder and nothing needs creating.
  if (slash > folder_.size() && !CreateFolderPath(target.substr(0, slash))) {
    Fail(kExtractWriteFailed, GetLastError());
    return -1;
  }
  HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) {
    Fail(kExtractWriteFailed, GetLastError());
    return -1;
  }
  output_ = reinterpret_cast<INT_PTR>(file);
  // The declared size becomes the write allowance for this member, and a negative size allows
  // nothing.
  remaining_ = size < 0 ? 0 : static_cast<unsigned long>(size);
  return output_;
}

// The DOS date and time are stored as local time, so they are converted to UTC and set as both the
// creation and the last-write time. If conversion fails the times are left unchanged. The handle
// is closed in every case.
BOOL CExtract::CloseFileNotification(INT_PTR handle, unsigned short date, unsigned short time) {
  HANDLE file = reinterpret_cast<HANDLE>(handle);
  FILETIME local;
  FILETIME stamp;
  if (DosDateTimeToFileTime(date, time, &local) && LocalFileTimeToFileTime(&local, &stamp)) {
    SetFileTime(file, &stamp, NULL, &stamp);
  }
  if (handle == output_) output_ = -1;
  CloseHandle(file);
  return TRUE;
}

// Only writes to the open member count against its allowance. With a declared size of 100, writes
// of 60 and then 50 fail on the second one, since only 40 remain.
UINT CExtract::Write(INT_PTR handle, const void* data, UINT size) {
  if (handle == output_) {
    if (size > remaining_) {
      Fail(kExtractFileTooLong, 0);
      return static_cast<UINT>(-1);
    }
    remaining_ -= size;
  }
  DWORD written = 0;
  if (!WriteFile(reinterpret_cast<HANDLE>(handle), data, size, &written, NULL)) {
    Fail(kExtractWriteFailed, GetLastError());
    return static_cast<UINT>(-1);
  }
  return written;
}

// When FDIDestroy fails, the context, the library and the table entry are all kept. On success, or
// when there was no context, the library is freed, the claim is released and the thread is
// cleared, so a new CreateFDIContext can start over.
int CExtract::CleanUp() {
  if (context_ != NULL) {
    if (!OnThisThread()) return Refuse(kExtractOtherThread);
    FdiDestroyFunction destroy = reinterpret_cast<FdiDestroyFunction>(GetProcAddress(library_.Get(), "FDIDestroy"));
    if (destroy == NULL || !destroy(context_)) {
      // erfOper can be 0 here; the next line then stores the bad-parameters code so the failure is
      // never reported as success.
      Refuse(destroy == NULL ? static_cast<int>(kExtractNoCabinetDll) : error_.erfOper);
      if (last_error_ == kExtractOk) last_error_ = kExtractBadParameters;
      return last_error_;
    }
    context_ = NULL;
  }
  library_.Reset();
  Instances().Release(this);
  thread_ = 0;
  return kExtractOk;
}

// Adds the system explanation only when a system error was recorded with the failure.
std::wstring CExtract::LastErrorText() const {
  std::wstring text = ExtractErrorText(last_error_);
  return system_error_ != 0 ? SystemErrorText(text, system_error_) : text;
}

}  // namespace Cabinet
}  // namespace corvale
