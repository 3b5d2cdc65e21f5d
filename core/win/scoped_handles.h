// Owners for Windows handles: whatever path a function takes, what it opened
// is closed when the owner goes out of scope.
#ifndef CORVALE_CORE_WIN_SCOPED_HANDLES_H
#define CORVALE_CORE_WIN_SCOPED_HANDLES_H

#include <windows.h>
#include <wininet.h>

namespace corvale {

// Traits give the handle type, its empty value and how to close it. ScopedHandle holds at most one
// such value and closes it unless Release has handed it out.
template <typename Traits>
class ScopedHandle {
 public:
  typedef typename Traits::Type Type;
  // A default-built owner holds the traits' empty value: NULL for most traits,
  // INVALID_HANDLE_VALUE for files and find handles.
  ScopedHandle() : value_(Traits::Invalid()) {}
  explicit ScopedHandle(Type value) : value_(value) {}
  ~ScopedHandle() { Reset(); }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  // Moving takes the handle and leaves the source empty, so exactly one owner closes it.
  ScopedHandle(ScopedHandle&& other) : value_(other.Release()) {}
  ScopedHandle& operator=(ScopedHandle&& other) {
    // Self-move is skipped. Otherwise the handle held now is closed before the other's is taken.
    if (this != &other) Reset(other.Release());
    return *this;
  }

  Type Get() const { return value_; }
  bool Valid() const { return value_ != Traits::Invalid(); }
  explicit operator bool() const { return Valid(); }
  // For out-parameters of the API that opens the handle.
  Type* Receive() {
    // Any handle already held is closed first, so passing Receive() to an opening call never keeps
    // an old handle open, even when that call fails.
    Reset();
    return &value_;
  }
  // Hands the value to the caller, who must close it from then on; this owner no longer will.
  Type Release() {
    Type value = value_;
    value_ = Traits::Invalid();
    return value;
  }
  void Reset(Type value = Traits::Invalid()) {
    // Close runs only for a non-empty value, so destroying an empty owner does nothing.
    if (value_ != Traits::Invalid()) Traits::Close(value_);
    value_ = value;
  }

 private:
  Type value_;
};

struct RegKeyTraits {
  typedef HKEY Type;
  static HKEY Invalid() { return NULL; }
  static void Close(HKEY key) { RegCloseKey(key); }
};
struct KernelHandleTraits {
  typedef HANDLE Type;
  static HANDLE Invalid() { return NULL; }
  static void Close(HANDLE handle) { CloseHandle(handle); }
};
struct FileHandleTraits {
  typedef HANDLE Type;
  // CreateFile reports failure with INVALID_HANDLE_VALUE, so that is the empty value here instead
  // of NULL.
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE handle) { CloseHandle(handle); }
};
struct LibraryTraits {
  typedef HMODULE Type;
  static HMODULE Invalid() { return NULL; }
  static void Close(HMODULE module) { FreeLibrary(module); }
};
struct FindHandleTraits {
  typedef HANDLE Type;
  // FindFirstFile also fails with INVALID_HANDLE_VALUE, and the handle is closed with FindClose
  // rather than CloseHandle.
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE handle) { FindClose(handle); }
};
struct ServiceHandleTraits {
  typedef SC_HANDLE Type;
  static SC_HANDLE Invalid() { return NULL; }
  static void Close(SC_HANDLE handle) { CloseServiceHandle(handle); }
};
struct InternetHandleTraits {
  typedef HINTERNET Type;
  static HINTERNET Invalid() { return NULL; }
  static void Close(HINTERNET handle) { InternetCloseHandle(handle); }
};

struct GlobalMemoryTraits {
  typedef HGLOBAL Type;
  static HGLOBAL Invalid() { return NULL; }
  static void Close(HGLOBAL memory) { GlobalFree(memory); }
};
// Pens, brushes, fonts, bitmaps: the object must no longer be selected into
// a device context when its owner goes.
template <typename Object>
struct GdiObjectTraits {
  typedef Object Type;
  static Object Invalid() { return NULL; }
  static void Close(Object object) { DeleteObject(object); }
};
struct MemoryDcTraits {
  typedef HDC Type;
  static HDC Invalid() { return NULL; }
  static void Close(HDC dc) { DeleteDC(dc); }
};
// A COM interface pointer: one reference, released by the owner.
template <typename Interface>
struct ComReferenceTraits {
  typedef Interface* Type;
  static Interface* Invalid() { return NULL; }
  // Release drops the one reference the owner holds; an empty owner never calls it.
  static void Close(Interface* object) { object->Release(); }
};

typedef ScopedHandle<RegKeyTraits> ScopedRegKey;
typedef ScopedHandle<KernelHandleTraits> ScopedHandleObject;  // process, thread, event
typedef ScopedHandle<FileHandleTraits> ScopedFile;
typedef ScopedHandle<LibraryTraits> ScopedLibrary;
typedef ScopedHandle<FindHandleTraits> ScopedFind;
typedef ScopedHandle<ServiceHandleTraits> ScopedServiceHandle;  // service manager, service
typedef ScopedHandle<InternetHandleTraits> ScopedInternet;  // session, connection, request
typedef ScopedHandle<GlobalMemoryTraits> ScopedGlobalMemory;
typedef ScopedHandle<GdiObjectTraits<HBRUSH> > ScopedBrush;
typedef ScopedHandle<GdiObjectTraits<HPEN> > ScopedPen;
typedef ScopedHandle<GdiObjectTraits<HFONT> > ScopedFont;
typedef ScopedHandle<GdiObjectTraits<HBITMAP> > ScopedBitmap;
typedef ScopedHandle<MemoryDcTraits> ScopedMemoryDc;  // from CreateCompatibleDC
template <typename Interface>
using ScopedComReference = ScopedHandle<ComReferenceTraits<Interface> >;

// A window's device context from GetDC, handed back with ReleaseDC.
class ScopedWindowDc {
 public:
  // GetDC runs on construction. A NULL result leaves the owner empty, and the destructor then
  // skips ReleaseDC.
  explicit ScopedWindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~ScopedWindowDc() {
    if (dc_ != NULL) ReleaseDC(window_, dc_);
  }
  ScopedWindowDc(const ScopedWindowDc&) = delete;
  ScopedWindowDc& operator=(const ScopedWindowDc&) = delete;
  HDC Get() const { return dc_; }
  explicit operator bool() const { return dc_ != NULL; }

 private:
  // Kept because ReleaseDC must get the same window the context came from.
  HWND window_;
  HDC dc_;
};

}  // namespace corvale

#endif
