// The banner image a site names with "titleimgurl": fetched from the
// module server (or the absolute URL given) and decoded into a bitmap that
// the dialog draws across its top band.
#ifndef CORVALE_ADMIN_WIN_TITLE_IMAGE_H
#define CORVALE_ADMIN_WIN_TITLE_IMAGE_H

#include <windows.h>

#include <string>

#include "core/operator_signature.h"

namespace corvale {

// The decoded image (BMP, GIF, JPEG or PNG), or NULL
// when there is no URL, the download fails or the data is no image. The
// caller deletes the bitmap.
// For a site the machine pins, an image URL outside the module server and
// the signed origins is not fetched (a debug line says so).
// Only http and https URLs are fetched (10 s at most, 1 MiB at most), and
// only PNG, JPEG, GIF and BMP (told by their magic bytes) are decoded.
HBITMAP LoadTitleImage(const std::string& server_url, const std::string& image_url, const SiteTrust& trust);

// LoadTitleImage on a thread of its own, so that a slow or stalling image
// server never holds the dialog: the bitmap arrives as `message` (lParam:
// the HBITMAP, now the window's to delete); a failure posts nothing and
// leaves the band empty. False when nothing was started.
bool StartTitleImageLoad(HWND window, UINT message, const std::string& server_url, const std::string& image_url,
                         const SiteTrust& trust);

}  // namespace corvale

#endif
