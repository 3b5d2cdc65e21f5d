/*
 * SHA-256 with a portable block compressor and a switch to the SHA-extension compressor. Reset
 * loads the initial hash values and fixes the compressor for that context. Update lets the input_
 * buffer hand complete 64-byte blocks to it, and Finish pads, writes the big-endian digest and
 * wipes the context. The engine choice combines a process-wide CPUID check, made once on first
 * use, with a test switch that is read at each Reset.
 */
#include "core/sha256.h"

#include <atomic>
#include <cstring>
#include <new>

namespace corvale {

namespace {

// bits must lie in 1..31, because a shift by 32 is undefined in C++; every call here uses 2 to 25.
inline uint32_t RotateRight(uint32_t value, int bits) {
  return (value >> bits) | (value << (32 - bits));
}

// Reads four bytes as one big-endian word, the order SHA-256 takes its message words in: bytes 01
// 02 03 04 give 0x01020304.
inline uint32_t LoadBig32(const unsigned char* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

inline void StoreBig32(uint32_t value, unsigned char* p) {
  p[0] = static_cast<unsigned char>(value >> 24);
  p[1] = static_cast<unsigned char>(value >> 16);
  p[2] = static_cast<unsigned char>(value >> 8);
  p[3] = static_cast<unsigned char>(value);
}

// First 32 bits of the fractional parts of the cube roots of the first 64 primes.
const uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// One round. Instead of shifting all eight working variables every round,
// the callers rename them: the round writes only d and h.
inline void Round(uint32_t a, uint32_t b, uint32_t c, uint32_t& d, uint32_t e, uint32_t f, uint32_t g,
                  uint32_t& h, uint32_t constant_plus_word) {
  // t1 adds Sigma1(e) and Ch(e,f,g), written as g ^ (e & (f ^ g)), which takes f's bit where e has
  // a 1 and g's bit elsewhere.
  uint32_t t1 = h + (RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25)) + (g ^ (e & (f ^ g))) +
                constant_plus_word;
  // t2 is Sigma0(a) plus Maj(a,b,c), written as (a & b) ^ (c & (a ^ b)), the majority of each bit
  // triple.
  uint32_t t2 = (RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22)) + ((a & b) ^ (c & (a ^ b)));
  // d becomes the next round's e and h its a; the callers' rotated argument order puts both in
  // place.
  d += t1;
  h = t1 + t2;
}

bool ShaExtensionsPresent() {
  // A function-local static: CPUID is queried once, thread-safe under C++11, on the first call.
  static const bool present = ProcessorHasShaExtensions();
  return present;
}

// Relaxed ordering is enough because the flag guards no other data, and only Reset and
// Sha256EngineInUse read it.
std::atomic<bool> sha_extensions_allowed(true);

Sha256BlocksFunction ChosenBlocksFunction() {
  if (sha_extensions_allowed.load(std::memory_order_relaxed) && ShaExtensionsPresent()) {
    return Sha256BlocksShaExtensions;
  }
  return Sha256BlocksPortable;
}

}  // namespace

void Sha256BlocksPortable(uint32_t state[8], const unsigned char* blocks, size_t count) {
  uint32_t w[64];
  for (; count > 0; --count, blocks += 64) {
    for (int i = 0; i < 16; ++i) w[i] = LoadBig32(blocks + 4 * i);
    // Words 16 to 63 extend the block's 16 words with the small sigma functions, each new word
    // drawing on words i-16, i-15, i-7 and i-2.
    for (int i = 16; i < 64; ++i) {
      uint32_t s0 = RotateRight(w[i - 15], 7) ^ RotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
      uint32_t s1 = RotateRight(w[i - 2], 17) ^ RotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    // Each pass runs eight rounds, and each call names the variables one place later. After eight
    // rounds the names line up again, so no variables are copied between rounds.
    for (int i = 0; i < 64; i += 8) {
      Round(a, b, c, d, e, f, g, h, kRound[i] + w[i]);
      Round(h, a, b, c, d, e, f, g, kRound[i + 1] + w[i + 1]);
      Round(g, h, a, b, c, d, e, f, kRound[i + 2] + w[i + 2]);
      Round(f, g, h, a, b, c, d, e, kRound[i + 3] + w[i + 3]);
      Round(e, f, g, h, a, b, c, d, kRound[i + 4] + w[i + 4]);
      Round(d, e, f, g, h, a, b, c, kRound[i + 5] + w[i + 5]);
      Round(c, d, e, f, g, h, a, b, kRound[i + 6] + w[i + 6]);
      Round(b, c, d, e, f, g, h, a, kRound[i + 7] + w[i + 7]);
    }
    // Feed-forward: the block's result is added to the state it started from.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
  // The schedule is derived from the message: one wipe per run of blocks.
  SecureWipe(w, sizeof(w));
}

// Reports what a context reset now would choose; a context that was already reset keeps its own
// compressor.
Sha256Engine Sha256EngineInUse() {
  return ChosenBlocksFunction() == Sha256BlocksShaExtensions ? kSha256ShaExtensions : kSha256Portable;
}

void AllowSha256ShaExtensions(bool allowed) { sha_extensions_allowed.store(allowed, std::memory_order_relaxed); }

void Sha256Context::Reset() {
  state_[0] = 0x6a09e667;
  state_[1] = 0xbb67ae85;
  state_[2] = 0x3c6ef372;
  state_[3] = 0xa54ff53a;
  state_[4] = 0x510e527f;
  state_[5] = 0x9b05688c;
  state_[6] = 0x1f83d9ab;
  state_[7] = 0x5be0cd19;
  // The compressor is fixed here, so AllowSha256ShaExtensions reaches an existing context only at
  // its next Reset.
  compress_ = ChosenBlocksFunction();
  input_.Reset();
}

void Sha256Context::Update(const void* data, size_t size) {
  input_.Absorb(data, size,
                [this](const unsigned char* blocks, size_t count) { compress_(state_, blocks, count); });
}

void Sha256Context::Finish(unsigned char digest[kSha256DigestSize]) {
  // Padding may produce one or two final blocks, and they go through the same compressor.
  input_.Pad(true, [this](const unsigned char* blocks, size_t count) { compress_(state_, blocks, count); });
  for (int i = 0; i < 8; ++i) StoreBig32(state_[i], digest + 4 * i);
  // The wipe covers compress_ as well, which is why it is reassigned afterwards.
  SecureWipe(this, sizeof(*this));
  compress_ = Sha256BlocksPortable;  // a wiped context is still safe to misuse
}

int Sha256Digest(const void* data, size_t size, SecretBytes* digest) {
  try {
    // The buffer is allocated first; hashing itself cannot fail, so 1 means only that the
    // allocation threw, and digest is then empty.
    digest->assign(kSha256DigestSize, 0);
  } catch (const std::bad_alloc&) {
    digest->clear();
    return 1;
  }
  Sha256Context context;
  context.Update(data, size);
  context.Finish(digest->data());
  return 0;
}

}  // namespace corvale
