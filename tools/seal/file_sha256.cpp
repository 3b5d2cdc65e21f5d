#include "tools/seal/file_sha256.h"

#include <cstdio>
#include <memory>

#include "core/hex_digest.h"
#include "core/sha256.h"

namespace corvale {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool FileSha256Hex(const std::string& path, std::string* hex) {
  hex->clear();
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  Sha256Context context;
  unsigned char block[64 * 1024];
  for (;;) {
    size_t got = std::fread(block, 1, sizeof(block), file.get());
    if (got > 0) context.Update(block, got);
    if (got < sizeof(block)) break;
  }
  // A folder opens on some systems and fails on its first read.
  if (std::ferror(file.get())) return false;
  unsigned char digest[kSha256DigestSize];
  context.Finish(digest);
  *hex = HexDigest(digest, sizeof(digest));
  return true;
}

}  // namespace corvale
