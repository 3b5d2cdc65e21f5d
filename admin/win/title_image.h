// The banner image a site names with "titleimgurl": fetched from the
// module server (or the absolute URL given) and decoded into a bitmap that
// the dialog draws across its top band.
#ifndef CORVALE_ADMIN_WIN_TITLE_IMAGE_H
#define CORVALE_ADMIN_WIN_TITLE_IMAGE_H

#include <windows.h>

#include <string>

namespace corvale {

// The decoded image (BMP, GIF, JPEG or PNG, whatever GDI+ reads), or NULL
// when there is no URL, the download fails or the data is no image. The
// caller deletes the bitmap.
HBITMAP LoadTitleImage(const std::string& server_url, const std::string& image_url);

}  // namespace corvale

#endif
