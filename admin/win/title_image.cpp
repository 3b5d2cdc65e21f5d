/*
 * Fetches the dialog's banner image and turns it into a GDI bitmap. The URL is joined with the
 * module server and must parse as http or https. It must pass the site trust check, and the
 * downloaded bytes must carry a known raster signature before GDI+, loaded only for this call,
 * decodes them. StartTitleImageLoad runs the same work on its own thread. That thread owns the job
 * and hands the bitmap to the window by posting it, deleting the bitmap itself when the post
 * fails.
 */
#include "admin/win/title_image.h"

#include <objidl.h>
#include <process.h>

#include <new>

#include <cstdio>

#include "admin/image_format.h"
#include "core/http_url.h"
#include "core/win/http_download.h"
#include "core/win/scoped_handles.h"
#include "core/win/site_keys.h"

namespace corvale {

namespace {

// GDI+ through its flat interface, loaded when needed: the manager needs it
// for this one picture only.
struct GdiplusStartupInput {
  // Laid out as GDI+'s startup input; version 1 with no debug callback.
  UINT32 GdiplusVersion;
  void* DebugEventCallback;
  BOOL SuppressBackgroundThread;
  BOOL SuppressExternalCodecs;
};
// GDI+ flat functions return a status where 0 means success.
typedef int(WINAPI* StartupFunction)(ULONG_PTR*, const GdiplusStartupInput*, void*);
typedef void(WINAPI* ShutdownFunction)(ULONG_PTR);
typedef int(WINAPI* FromStreamFunction)(IStream*, void**);
typedef int(WINAPI* ToBitmapFunction)(void*, HBITMAP*, DWORD);
typedef int(WINAPI* DisposeFunction)(void*);

// An ARGB value handed to the HBITMAP conversion.
const DWORD kBackground = 0xFFFFFFFF;  // opaque white behind transparent parts

HBITMAP Decode(const std::string& data) {
  // The returned HBITMAP is a GDI object, so it outlives GdiplusShutdown and the unloading of the
  // library at scope end.
  ScopedLibrary library(LoadLibraryW(L"gdiplus.dll"));
  if (!library) return NULL;
  StartupFunction startup = reinterpret_cast<StartupFunction>(GetProcAddress(library.Get(), "GdiplusStartup"));
  ShutdownFunction shutdown = reinterpret_cast<ShutdownFunction>(GetProcAddress(library.Get(), "GdiplusShutdown"));
  FromStreamFunction from_stream =
      reinterpret_cast<FromStreamFunction>(GetProcAddress(library.Get(), "GdipCreateBitmapFromStream"));
  ToBitmapFunction to_bitmap =
      reinterpret_cast<ToBitmapFunction>(GetProcAddress(library.Get(), "GdipCreateHBITMAPFromBitmap"));
  DisposeFunction dispose = reinterpret_cast<DisposeFunction>(GetProcAddress(library.Get(), "GdipDisposeImage"));
  // Any missing export gives NULL before memory is allocated.
  if (startup == NULL || shutdown == NULL || from_stream == NULL || to_bitmap == NULL || dispose == NULL) return NULL;

  // CreateStreamOnHGlobal needs movable memory. The caller only passes non-empty data.
  ScopedGlobalMemory memory(GlobalAlloc(GMEM_MOVEABLE, data.size()));
  if (!memory) return NULL;
  void* bytes = GlobalLock(memory.Get());
  if (bytes == NULL) return NULL;
  memcpy(bytes, data.data(), data.size());
  GlobalUnlock(memory.Get());
  ScopedComReference<IStream> stream;
  // TRUE lets the stream free the memory on release. Until then the scoped holder frees it on
  // every early return.
  if (FAILED(CreateStreamOnHGlobal(memory.Get(), TRUE, stream.Receive()))) return NULL;
  memory.Release();  // the stream frees it now

  HBITMAP bitmap = NULL;
  ULONG_PTR token = 0;
  GdiplusStartupInput input = {1, NULL, FALSE, FALSE};
  // Shutdown runs only after a successful startup, and only after the image has been disposed.
  if (startup(&token, &input, NULL) == 0) {
    void* image = NULL;
    if (from_stream(stream.Get(), &image) == 0 && image != NULL) {
      // A failed conversion leaves no bitmap to return.
      if (to_bitmap(image, &bitmap, kBackground) != 0) bitmap = NULL;
      dispose(image);
    }
    shutdown(token);
  }
  return bitmap;
}

}  // namespace

HBITMAP LoadTitleImage(const std::string& server_url, const std::string& image_url, const SiteTrust& trust) {
  if (image_url.empty()) return NULL;
  std::string url = JoinServerUrl(server_url, image_url, true);
  HttpUrl parsed;
  // An unjoinable URL or one with another scheme is never requested.
  if (url.empty() || ParseHttpUrl(url, &parsed) == kSchemeUnknown) return NULL;
  if (!AllowSiteUrl(trust, url, "title image", "[Skellan] ")) return NULL;
  std::string data;
  // An empty body counts as a failed download.
  if (DownloadToString(url, ImageTransfer(), NULL, 0, 0, &data) != 0 || data.empty()) return NULL;
  // Only data with a checked signature reaches the decoder.
  if (!IsPlainRasterImage(data)) {
    OutputDebugStringW(L"[Skellan] title image not decoded: not PNG, JPEG, GIF or BMP\n");
    return NULL;
  }
  HBITMAP bitmap = Decode(data);
  BITMAP size = {};
  if (bitmap != NULL && GetObjectW(bitmap, sizeof(size), &size) != 0) {
    wchar_t line[96];
    std::swprintf(line, 96, L"[Skellan] title image %ldx%ld\n", size.bmWidth, size.bmHeight);
    OutputDebugStringW(line);
  }
  return bitmap;
}

namespace {

// The strings and trust are copies, so the thread does not depend on the caller's storage after
// StartTitleImageLoad returns.
struct TitleImageJob {
  HWND window;
  UINT message;
  std::string server_url;
  std::string image_url;
  SiteTrust trust;
};

unsigned __stdcall TitleImageThread(void* argument) {
  TitleImageJob* job = static_cast<TitleImageJob*>(argument);
  ScopedBitmap bitmap(LoadTitleImage(job->server_url, job->image_url, job->trust));
  // A dialog that is gone takes no bitmap; it is deleted here instead.
  if (bitmap && PostMessageW(job->window, job->message, 0, reinterpret_cast<LPARAM>(bitmap.Get()))) {
    bitmap.Release();  // the dialog owns it now
  }
  delete job;
  return 0;
}

}  // namespace

bool StartTitleImageLoad(HWND window, UINT message, const std::string& server_url, const std::string& image_url,
                         const SiteTrust& trust) {
  if (image_url.empty()) return false;
  // With nothrow, a failed allocation returns false instead of throwing.
  TitleImageJob* job = new (std::nothrow) TitleImageJob{window, message, server_url, image_url, trust};
  if (job == nullptr) return false;
  // Closing the handle at scope end does not stop the thread. On a failed start the thread never
  // received the job, so it is deleted here.
  ScopedHandleObject thread(reinterpret_cast<HANDLE>(_beginthreadex(NULL, 0, TitleImageThread, job, 0, NULL)));
  if (!thread) {
    delete job;
    return false;
  }
  return true;
}

}  // namespace corvale
