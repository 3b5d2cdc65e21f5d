#include "core/secure_wipe.h"

namespace corvale {

void SecureWipe(void* data, size_t size) {
  if (data == nullptr) return;
  volatile unsigned char* bytes = static_cast<volatile unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) bytes[i] = 0;
#if defined(__GNUC__)
  // Keeps the wiped memory observable to the optimiser as well.
  __asm__ __volatile__("" : : "r"(data) : "memory");
#endif
}

}  // namespace corvale
