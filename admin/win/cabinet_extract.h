// Extraction of a module's CAB package through the system's FDI functions
// in Cabinet.dll, which is loaded at run time. FDI's file callbacks carry no
// context, so they find their instance through the thread: one instance per
// thread at a time, and each instance is used only on the thread that made
// its context.
#ifndef CORVALE_ADMIN_WIN_CABINET_EXTRACT_H
#define CORVALE_ADMIN_WIN_CABINET_EXTRACT_H

#include <windows.h>
#include <fdi.h>

#include <string>

#include "core/win/scoped_handles.h"

namespace corvale {
namespace Cabinet {

// FDI's own error codes are 0 to 11; ours start at 1000.
enum ExtractError {
  kExtractOk = 0,
  kExtractCabinetNotFound = 1,
  kExtractNotACabinet = 2,
  kExtractCorrupt = 4,
  kExtractWriteFailed = 8,
  kExtractUserAborted = 11,
  kExtractNoCabinetDll = 1000,
  kExtractNoWininetDll = 1001,
  kExtractBadParameters = 1002,
  kExtractReadFailed = 1003,
  kExtractResourceNotOpened = 1004,
  kExtractPathTooLong = 1005,
  kExtractInternetError = 1006,
  kExtractNotEncrypted = 1007,
  kExtractNoKey = 1008,
  kExtractFileTooLong = 1009,
  kExtractOffline = 1010,
  kExtractOtherThread = 1011,
  kExtractSecondInstance = 1012,
};

// The text for an extraction error code ("Unknown error" for codes not in
// the table).
std::wstring ExtractErrorText(int code);

// "%s\nError %d: %s" for a system error behind an extraction error, with the
// system's own text or "Microsoft has no explanation for this error code.".
std::wstring SystemErrorText(const std::wstring& text, DWORD system_error);

class CExtract {
 public:
  CExtract();
  ~CExtract();
  CExtract(const CExtract&) = delete;
  CExtract& operator=(const CExtract&) = delete;

  // Loads Cabinet.dll and makes the FDI context on this thread. 0 or an
  // error code (1012 when another instance of this thread holds one).
  int CreateFDIContext();

  // True when the file starts with "MSCF" and FDI accepts it, or starts
  // with "CRYP" (an encrypted cabinet; IsEncrypted() then tells).
  bool IsCabinet(const std::wstring& path);
  bool IsEncrypted() const { return encrypted_; }

  // Every file of the cabinet into `folder` (created when missing). Names
  // that would leave the folder make the cabinet count as corrupt. 0 or an
  // error code.
  int ExtractFile(const std::wstring& cabinet, const std::wstring& folder);

  // Destroys the context and unloads the library. 0 or an error code.
  int CleanUp();

  int LastError() const { return last_error_; }
  // The first member name the last extraction refused (it then counts as
  // corrupt) and why; empty when none was refused.
  const std::wstring& RefusedName() const { return refused_name_; }
  const std::wstring& RefusedReason() const { return refused_reason_; }
  // The text of the last error, with the system error behind it if any.
  std::wstring LastErrorText() const;

  // Used by the FDI callbacks.
  static CExtract* Current();
  bool OnThisThread() const;
  void Fail(int code, DWORD system_error);
  INT_PTR CopyFileNotification(const char* name, long size);
  BOOL CloseFileNotification(INT_PTR handle, unsigned short date, unsigned short time);
  UINT Write(INT_PTR handle, const void* data, UINT size);

 private:
  int Refuse(int code);

  ScopedLibrary library_;
  HFDI context_;
  ERF error_;  // FDI fills it for as long as the context lives
  DWORD thread_;
  int last_error_;
  DWORD system_error_;
  bool encrypted_;
  std::wstring folder_;
  std::wstring refused_name_;
  std::wstring refused_reason_;
  INT_PTR output_;           // the file being written, or -1
  unsigned long remaining_;  // bytes the cabinet declared for it
};

}  // namespace Cabinet
}  // namespace corvale

#endif
