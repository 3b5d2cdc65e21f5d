// SHA-256 (FIPS 180-4), the system's own code: envelope signatures, key
// derivation and the package check.
#ifndef CORVALE_CORE_SHA256_H
#define CORVALE_CORE_SHA256_H

#include <cstddef>
#include <cstdint>

#include "core/digest_block.h"
#include "core/secure_wipe.h"
#include "core/sha256_engines.h"

namespace corvale {

const size_t kSha256DigestSize = 32;

// Which code compresses: the portable one, or the processor's SHA
// extensions when CPUID reports them (decided once per process). Both give
// the same digests.
enum Sha256Engine { kSha256Portable = 0, kSha256ShaExtensions = 1 };
Sha256Engine Sha256EngineInUse();

// Test seam: false confines contexts constructed or reset afterwards to the
// portable code, true gives the choice back to CPUID.
void AllowSha256ShaExtensions(bool allowed);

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
  uint32_t state_[8];
  Sha256BlocksFunction compress_;
  DigestBlockInput input_;
};

// SHA-256 of the whole input into a new 32-byte buffer. 0 ok, 1 allocation
// failed.
int Sha256Digest(const void* data, size_t size, SecretBytes* digest);

}  // namespace corvale

#endif
