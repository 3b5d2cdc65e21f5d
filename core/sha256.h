// SHA-256 (FIPS 180-4), the system's own code: envelope signatures, key
// derivation and the package check.
#ifndef CORVALE_CORE_SHA256_H
#define CORVALE_CORE_SHA256_H

#include <cstddef>
#include <cstdint>

#include "core/digest_block.h"
#include "core/secure_wipe.h"

namespace corvale {

const size_t kSha256DigestSize = 32;

// Streaming context: construct (or Reset), Update any number of times,
// Finish once. Finish and the destructor wipe the state.
class Sha256Context {
 public:
  Sha256Context() { Reset(); }
  ~Sha256Context() { SecureWipe(this, sizeof(*this)); }
  Sha256Context(const Sha256Context&) = delete;
  Sha256Context& operator=(const Sha256Context&) = delete;

  void Reset();
  void Update(const void* data, size_t size);
  void Finish(unsigned char digest[kSha256DigestSize]);

 private:
  void Transform(const unsigned char block[64]);

  uint32_t state_[8];
  // The message schedule is kept here rather than on the stack so that one
  // wipe at the end covers it, instead of one per block.
  uint32_t schedule_[64];
  DigestBlockInput input_;
};

// SHA-256 of the whole input into a new 32-byte buffer. 0 ok, 1 allocation
// failed.
int Sha256Digest(const void* data, size_t size, SecretBytes* digest);

}  // namespace corvale

#endif
