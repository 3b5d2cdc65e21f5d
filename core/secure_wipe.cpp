#include "core/secure_wipe.h"

#include <cstring>

namespace corvale {

void SecureWipe(void* data, size_t size) {
  if (data == nullptr) return;
#if defined(__GNUC__)
  // memset at full speed (a decrypted script is as large as the setup
  // info); the empty assembly statement that reads the pointer and clobbers
  // memory makes the zeros observable, so the compiler may not drop the
  // memset even when the memory is freed right after.
  std::memset(data, 0, size);
  __asm__ __volatile__("" : : "r"(data) : "memory");
#else
  // Volatile writes, which the compiler may not drop.
  volatile unsigned char* bytes = static_cast<volatile unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) bytes[i] = 0;
#endif
}

}  // namespace corvale
