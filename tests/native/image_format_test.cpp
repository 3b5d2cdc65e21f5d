/*
 * Checks that IsPlainRasterImage accepts data only when it opens with a PNG, JPEG, GIF or BMP
 * signature, and refuses other image formats, SVG text, empty input and signatures cut short.
 */
#include "admin/image_format.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

TEST(IsPlainRasterImage, PngJpegGifAndBmpByTheirMagic) {
  const struct {
    // Entries built as std::string(pointer, length) keep their embedded zero bytes, which a bare
    // literal would end at.
    std::string data;
    bool plain;
  } cases[] = {
      {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), true},
      {std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), true},
      {"GIF89a\x01\0\x01\0", true},
      {"GIF87a\x01\0\x01\0", true},
      {std::string("BM") + std::string(60, '\0'), true},
      {std::string("\x01\0\0\0", 4) + std::string(36, '\0') + " EMF", false},  // enhanced metafile
      {std::string("\xD7\xCD\xC6\x9A", 4) + std::string(20, '\0'), false},     // placeable metafile
      {std::string("\x49\x49\x2A\0", 4), false},                               // TIFF
      {std::string("\0\0\1\0", 4), false},                                     // icon
      {"<svg xmlns=\"http://www.w3.org/2000/svg\"/>", false},
      {std::string("\x89PNG", 4), false},
      {"BM", false},
      {"GIF8", false},
      {"", false},
  };
  // On failure only the first eight bytes are printed, keeping binary data short in the log.
  for (const auto& c : cases) EXPECT_EQ(c.plain, IsPlainRasterImage(c.data)) << c.data.substr(0, 8);
}

}  // namespace
}  // namespace corvale
