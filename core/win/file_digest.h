// SHA-256 of a downloaded package file as 64 lower-case hexadecimal digits,
// the form the setup info's "hash" attribute is compared with.
#ifndef CORVALE_CORE_WIN_FILE_DIGEST_H
#define CORVALE_CORE_WIN_FILE_DIGEST_H

#include <string>

namespace corvale {

enum FileDigestResult {
  kFileDigestOk = 0,
  kFileDigestOpenFailed = 1,
  kFileDigestReadFailed = 2,
};

// Reads the whole file in 1024-byte pieces. On failure `hex` is empty, so it
// can never equal an expected digest.
int FileSha256Hex(const std::wstring& path, std::string* hex);

}  // namespace corvale

#endif
