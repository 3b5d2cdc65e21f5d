// The input side shared by MD5 and SHA-256: bytes are gathered into 64-byte
// blocks for the compression function, and the last block is padded with a
// one bit, zeros and the message length in bits (little-endian for MD5,
// big-endian for SHA-256). Whole blocks of the caller's data are handed to
// the compression function as one run, straight from where they lie.
#ifndef CORVALE_CORE_DIGEST_BLOCK_H
#define CORVALE_CORE_DIGEST_BLOCK_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace corvale {

const size_t kDigestBlockSize = 64;

class DigestBlockInput {
 public:
  void Reset() {
    std::memset(block_, 0, sizeof(block_));
    buffered_ = 0;
    total_ = 0;
  }

  // Calls compress(blocks, count) for the complete 64-byte blocks, keeping
  // the rest for the next call.
  template <typename Compress>
  void Absorb(const void* data, size_t size, Compress compress) {
    if (size == 0) return;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    total_ += size;
    if (buffered_ > 0) {
      size_t take = kDigestBlockSize - buffered_;
      if (take > size) take = size;
      std::memcpy(block_ + buffered_, bytes, take);
      buffered_ += take;
      bytes += take;
      size -= take;
      if (buffered_ < kDigestBlockSize) return;
      compress(block_, 1);
      buffered_ = 0;
    }
    size_t whole = size / kDigestBlockSize;
    if (whole > 0) {
      compress(bytes, whole);
      bytes += whole * kDigestBlockSize;
      size -= whole * kDigestBlockSize;
    }
    if (size > 0) {
      std::memcpy(block_, bytes, size);
      buffered_ = size;
    }
  }

  template <typename Compress>
  void Pad(bool big_endian_length, Compress compress) {
    uint64_t bits = total_ * 8;
    unsigned char tail[72] = {0x80};
    size_t pad = (buffered_ < 56) ? 56 - buffered_ : 120 - buffered_;
    for (int i = 0; i < 8; ++i) {
      int shift = big_endian_length ? 56 - 8 * i : 8 * i;
      tail[pad + i] = static_cast<unsigned char>(bits >> shift);
    }
    Absorb(tail, pad + 8, compress);
  }

 private:
  unsigned char block_[kDigestBlockSize];
  size_t buffered_;
  uint64_t total_;  // bytes absorbed so far
};

}  // namespace corvale

#endif
