// The banner image a site names with "titleimgurl": fetched from the
// module server (or the absolute URL given) and decoded into a bitmap that
// the dialog draws across its top band.
#ifndef CORVALE_ADMIN_WIN_TITLE_IMAGE_H
#define CORVALE_ADMIN_WIN_TITLE_IMAGE_H

#include <windows.h>

#include <string>

#include "core/operator_signature.h"

namespace corvale {

// The decoded image (BMP, GIF, JPEG or PNG, whatever GDI+ reads), or NULL
// when there is no URL, the download fails or the data is no image. The
// caller deletes the bitmap.
// For a site the machine pins, an image URL outside the module server and
// the signed origins is not fetched (a debug line says so).
HBITMAP LoadTitleImage(const std::string& server_url, const std::string& image_url, const SiteTrust& trust);

}  // namespace corvale

#endif
