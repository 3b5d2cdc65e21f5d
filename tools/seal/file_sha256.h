// The SHA-256 of a whole file as the install manager compares it with a
// module's "hash" attribute: 64 lowercase hexadecimal digits. The file is
// read in blocks, so a package of any size costs a fixed amount of memory.
#ifndef CORVALE_TOOLS_SEAL_FILE_SHA256_H
#define CORVALE_TOOLS_SEAL_FILE_SHA256_H

#include <string>

namespace corvale {

// True and the digest in `hex` when the file could be read to its end;
// false (and `hex` emptied) when it cannot be opened or a read fails.
bool FileSha256Hex(const std::string& path, std::string* hex);

}  // namespace corvale

#endif
