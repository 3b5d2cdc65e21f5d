/*
 * Checks only the leading signature bytes, so data starting with "BM" needs more than 14 bytes
 * while the other formats pass on their signature alone.
 */
#include "admin/image_format.h"

namespace corvale {

bool IsPlainRasterImage(const std::string& data) {
  static const std::string kPng("\x89PNG\r\n\x1a\n", 8);
  static const std::string kJpeg("\xFF\xD8\xFF", 3);
  return data.compare(0, kPng.size(), kPng) == 0 || data.compare(0, kJpeg.size(), kJpeg) == 0 ||
         data.compare(0, 6, "GIF87a") == 0 || data.compare(0, 6, "GIF89a") == 0 ||
         (data.size() > 14 && data.compare(0, 2, "BM") == 0);
}

}  // namespace corvale
