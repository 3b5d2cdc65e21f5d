#include "core/win/file_digest.h"

#include <windows.h>

#include "core/hex_digest.h"
#include "core/sha256.h"
#include "core/win/scoped_handles.h"

namespace corvale {

int FileSha256Hex(const std::wstring& path, std::string* hex) {
  hex->clear();
  // Sharing read and write: the installer may still hold the file it just
  // saved, and a digest must not fail on that alone.
  ScopedFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL));
  if (!file) return kFileDigestOpenFailed;
  Sha256Context context;
  unsigned char piece[1024];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.Get(), piece, sizeof(piece), &got, NULL)) return kFileDigestReadFailed;
    if (got == 0) break;
    context.Update(piece, got);
  }
  unsigned char digest[kSha256DigestSize];
  context.Finish(digest);
  *hex = HexDigest(digest, sizeof(digest));
  SecureWipe(digest, sizeof(digest));
  return kFileDigestOk;
}

}  // namespace corvale
