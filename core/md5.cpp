/*
 * Implements MD5 as a streaming context. Update passes bytes to DigestBlockInput, which holds
 * partial input and calls Transform only with whole 64-byte blocks. Finish has the input pad the
 * message through the same callback, writes the four state words out as the digest and wipes the
 * object. Md5Digest runs the whole sequence once over a buffer it allocates first.
 */
#include "core/md5.h"

#include <cstring>
#include <new>

namespace corvale {

namespace {

// Callers pass only the shift counts 4 to 23 written in the steps, so neither shift here reaches
// 32 bits.
inline uint32_t RotateLeft(uint32_t value, int bits) {
  return (value << bits) | (value >> (32 - bits));
}

// Builds the word byte by byte, low byte first, so the result is the same on any host byte order
// and the block needs no alignment.
inline uint32_t LoadLittle32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Counterpart of LoadLittle32, used to write the digest low byte first.
inline void StoreLittle32(uint32_t value, unsigned char* p) {
  p[0] = static_cast<unsigned char>(value);
  p[1] = static_cast<unsigned char>(value >> 8);
  p[2] = static_cast<unsigned char>(value >> 16);
  p[3] = static_cast<unsigned char>(value >> 24);
}

// Per-step additive constants: floor(abs(sin(i + 1)) * 2^32).
const uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// One step of each round: a = b + ((a + f(b, c, d) + word + constant) <<< s).
// The callers rename the four variables instead of shifting them.
inline void StepF(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t word_plus_constant, int s) {
  // d ^ (b & (c ^ d)) takes each bit from c where b has a 1 and from d where b has a 0, in three
  // operations.
  a = b + RotateLeft(a + (d ^ (b & (c ^ d))) + word_plus_constant, s);
}
// (b & d) | (c & ~d), written with + (the two never share a bit) so that
// the halves add into a separately.
inline void StepG(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t word_plus_constant, int s) {
  a = b + RotateLeft(a + word_plus_constant + (c & ~d) + (b & d), s);
}
// Round three's function is the bitwise parity of b, c and d.
inline void StepH(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t word_plus_constant, int s) {
  a = b + RotateLeft(a + (b ^ c ^ d) + word_plus_constant, s);
}
inline void StepI(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t word_plus_constant, int s) {
  // Round four's function; ~d sets every bit that d lacks before the OR with b.
  a = b + RotateLeft(a + (c ^ (b | ~d)) + word_plus_constant, s);
}

}  // namespace

// The fixed starting words of the chaining state. Finish wipes them, so a context must pass
// through here again before it hashes a second message.
void Md5Context::Reset() {
  state_[0] = 0x67452301;
  state_[1] = 0xefcdab89;
  state_[2] = 0x98badcfe;
  state_[3] = 0x10325476;
  input_.Reset();
}

void Md5Context::Transform(const unsigned char* blocks, size_t count) {
  // The words go into the member words_ rather than a local array, so the wipe in Finish and in
  // the destructor also erases the last block's words.
  uint32_t* x = words_;
  for (; count > 0; --count, blocks += 64) {
    for (int i = 0; i < 16; ++i) x[i] = LoadLittle32(blocks + 4 * i);
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    // Round 1: F, words in order.
    StepF(a, b, c, d, x[0] + kSine[0], 7);
    // Each step passes the variables on one place: the next step updates d with a, b, c as its b,
    // c, d. Four calls therefore cycle through all four variables without copying any of them.
    StepF(d, a, b, c, x[1] + kSine[1], 12);
    StepF(c, d, a, b, x[2] + kSine[2], 17);
    StepF(b, c, d, a, x[3] + kSine[3], 22);
    StepF(a, b, c, d, x[4] + kSine[4], 7);
    StepF(d, a, b, c, x[5] + kSine[5], 12);
    StepF(c, d, a, b, x[6] + kSine[6], 17);
    StepF(b, c, d, a, x[7] + kSine[7], 22);
    StepF(a, b, c, d, x[8] + kSine[8], 7);
    StepF(d, a, b, c, x[9] + kSine[9], 12);
    StepF(c, d, a, b, x[10] + kSine[10], 17);
    StepF(b, c, d, a, x[11] + kSine[11], 22);
    StepF(a, b, c, d, x[12] + kSine[12], 7);
    StepF(d, a, b, c, x[13] + kSine[13], 12);
    StepF(c, d, a, b, x[14] + kSine[14], 17);
    StepF(b, c, d, a, x[15] + kSine[15], 22);
    // Round 2: G, words 1, 6, 11, ... (5i + 1 mod 16).
    StepG(a, b, c, d, x[1] + kSine[16], 5);
    StepG(d, a, b, c, x[6] + kSine[17], 9);
    StepG(c, d, a, b, x[11] + kSine[18], 14);
    StepG(b, c, d, a, x[0] + kSine[19], 20);
    StepG(a, b, c, d, x[5] + kSine[20], 5);
    StepG(d, a, b, c, x[10] + kSine[21], 9);
    StepG(c, d, a, b, x[15] + kSine[22], 14);
    StepG(b, c, d, a, x[4] + kSine[23], 20);
    StepG(a, b, c, d, x[9] + kSine[24], 5);
    StepG(d, a, b, c, x[14] + kSine[25], 9);
    StepG(c, d, a, b, x[3] + kSine[26], 14);
    StepG(b, c, d, a, x[8] + kSine[27], 20);
    StepG(a, b, c, d, x[13] + kSine[28], 5);
    StepG(d, a, b, c, x[2] + kSine[29], 9);
    StepG(c, d, a, b, x[7] + kSine[30], 14);
    StepG(b, c, d, a, x[12] + kSine[31], 20);
    // Round 3: H, words 5, 8, 11, ... (3i + 5 mod 16).
    StepH(a, b, c, d, x[5] + kSine[32], 4);
    StepH(d, a, b, c, x[8] + kSine[33], 11);
    StepH(c, d, a, b, x[11] + kSine[34], 16);
    StepH(b, c, d, a, x[14] + kSine[35], 23);
    StepH(a, b, c, d, x[1] + kSine[36], 4);
    StepH(d, a, b, c, x[4] + kSine[37], 11);
    StepH(c, d, a, b, x[7] + kSine[38], 16);
    StepH(b, c, d, a, x[10] + kSine[39], 23);
    StepH(a, b, c, d, x[13] + kSine[40], 4);
    StepH(d, a, b, c, x[0] + kSine[41], 11);
    StepH(c, d, a, b, x[3] + kSine[42], 16);
    StepH(b, c, d, a, x[6] + kSine[43], 23);
    StepH(a, b, c, d, x[9] + kSine[44], 4);
    StepH(d, a, b, c, x[12] + kSine[45], 11);
    StepH(c, d, a, b, x[15] + kSine[46], 16);
    StepH(b, c, d, a, x[2] + kSine[47], 23);
    // Round 4: I, words 0, 7, 14, ... (7i mod 16).
    StepI(a, b, c, d, x[0] + kSine[48], 6);
    StepI(d, a, b, c, x[7] + kSine[49], 10);
    StepI(c, d, a, b, x[14] + kSine[50], 15);
    StepI(b, c, d, a, x[5] + kSine[51], 21);
    StepI(a, b, c, d, x[12] + kSine[52], 6);
    StepI(d, a, b, c, x[3] + kSine[53], 10);
    StepI(c, d, a, b, x[10] + kSine[54], 15);
    StepI(b, c, d, a, x[1] + kSine[55], 21);
    StepI(a, b, c, d, x[8] + kSine[56], 6);
    StepI(d, a, b, c, x[15] + kSine[57], 10);
    StepI(c, d, a, b, x[6] + kSine[58], 15);
    StepI(b, c, d, a, x[13] + kSine[59], 21);
    StepI(a, b, c, d, x[4] + kSine[60], 6);
    StepI(d, a, b, c, x[11] + kSine[61], 10);
    StepI(c, d, a, b, x[2] + kSine[62], 15);
    StepI(b, c, d, a, x[9] + kSine[63], 21);
    // Adding the block's result to the previous state chains the blocks together; each block
    // changes every later state.
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
  }
}

void Md5Context::Update(const void* data, size_t size) {
  // Transform only ever receives complete 64-byte blocks, possibly several at once; the input
  // object keeps any remainder until the next call.
  input_.Absorb(data, size, [this](const unsigned char* blocks, size_t count) { Transform(blocks, count); });
}

void Md5Context::Finish(unsigned char digest[kMd5DigestSize]) {
  // Pad feeds the padding and the length through the same callback, so the state is final only
  // after this returns.
  input_.Pad(false, [this](const unsigned char* blocks, size_t count) { Transform(blocks, count); });
  // state_[0] comes first, each word low byte first, giving the 16 digest bytes.
  for (int i = 0; i < 4; ++i) StoreLittle32(state_[i], digest + 4 * i);
  // Everything is erased, including the state, the words and the buffered input. Reset must run
  // before the context is used again.
  SecureWipe(this, sizeof(*this));
}

int Md5Digest(const void* data, size_t size, SecretBytes* digest) {
  try {
    // The buffer is sized before anything is hashed, so an allocation failure returns 1 with an
    // empty digest and no hashing done.
    digest->assign(kMd5DigestSize, 0);
  } catch (const std::bad_alloc&) {
    digest->clear();
    return 1;
  }
  Md5Context context;
  context.Update(data, size);
  // Finish writes straight into the 16 bytes just allocated.
  context.Finish(digest->data());
  return 0;
}

}  // namespace corvale
