// The two compression codes behind Sha256Context: the portable one, and the
// x86 SHA extensions (SHA-NI), which processors since about 2016 (Intel
// Goldmont and Ice Lake, AMD Zen) have and Windows XP-era ones do not. The
// extensions work in 32- and 64-bit mode alike; the choice is made once per
// process from CPUID, in sha256.cpp.
#ifndef CORVALE_CORE_SHA256_ENGINES_H
#define CORVALE_CORE_SHA256_ENGINES_H

#include <cstddef>
#include <cstdint>

namespace corvale {

// Compresses `count` consecutive 64-byte blocks into `state`.
typedef void (*Sha256BlocksFunction)(uint32_t state[8], const unsigned char* blocks, size_t count);

void Sha256BlocksPortable(uint32_t state[8], const unsigned char* blocks, size_t count);

// True when this build carries the SHA-extension code and CPUID reports
// SHA, SSSE3 and SSE4.1 (the instructions the code uses).
bool ProcessorHasShaExtensions();

// Only to be called when ProcessorHasShaExtensions() is true.
void Sha256BlocksShaExtensions(uint32_t state[8], const unsigned char* blocks, size_t count);

}  // namespace corvale

#endif
