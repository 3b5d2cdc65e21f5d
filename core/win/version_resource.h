// One text item of a file's version resource.
#ifndef CORVALE_CORE_WIN_VERSION_RESOURCE_H
#define CORVALE_CORE_WIN_VERSION_RESOURCE_H

#include <string>

namespace corvale {

extern const char kProductVersionItem[];  // "ProductVersion"
extern const char kFileVersionItem[];     // "FileVersion"
extern const char kMimeTypeItem[];        // "MimeType"

// `item` must be one of the three names above; anything else, a file
// without a version resource or a missing item gives the empty text. A file
// with exactly one translation is read in that language; otherwise the
// user's default language with code page 04B0 is used.
std::string ReadVersionResource(const std::string& path, const std::string& item);

}  // namespace corvale

#endif
