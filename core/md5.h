// MD5 (RFC 1321), the system's own code: one of the steps of the envelope's
// key derivation.
#ifndef CORVALE_CORE_MD5_H
#define CORVALE_CORE_MD5_H

#include <cstddef>
#include <cstdint>

#include "core/digest_block.h"
#include "core/secure_wipe.h"

namespace corvale {

const size_t kMd5DigestSize = 16;

// Streaming context: construct (or Reset), Update any number of times,
// Finish once. Finish and the destructor wipe the state, since it is derived
// from what was hashed.
class Md5Context {
 public:
  Md5Context() { Reset(); }
  ~Md5Context() { SecureWipe(this, sizeof(*this)); }
  Md5Context(const Md5Context&) = delete;
  Md5Context& operator=(const Md5Context&) = delete;

  void Reset();
  void Update(const void* data, size_t size);
  void Finish(unsigned char digest[kMd5DigestSize]);

 private:
  // Mixes `count` consecutive 64-byte blocks into the state.
  void Transform(const unsigned char* blocks, size_t count);

  uint32_t state_[4];
  uint32_t words_[16];  // the block being mixed, wiped with the rest of the state
  DigestBlockInput input_;
};

// MD5 of the whole input into a new 16-byte buffer. 0 ok, 1 allocation failed.
int Md5Digest(const void* data, size_t size, SecretBytes* digest);

}  // namespace corvale

#endif
