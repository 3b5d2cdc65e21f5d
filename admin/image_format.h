// Which pictures the install manager decodes: the title image comes from a
// URL the page names and is decoded by the elevated manager, so only the
// plain raster formats are handed to the decoder, never a metafile (which
// carries drawing records) or anything else GDI+ would read.
#ifndef CORVALE_ADMIN_IMAGE_FORMAT_H
#define CORVALE_ADMIN_IMAGE_FORMAT_H

#include <string>

namespace corvale {

// True when the data begins with the magic bytes of PNG, JPEG, GIF (87a or
// 89a) or BMP ("BM").
bool IsPlainRasterImage(const std::string& data);

}  // namespace corvale

#endif
