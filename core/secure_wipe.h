// Wiping secrets before their memory goes back to the heap: keys, digests and
// decrypted buffers must not linger in freed blocks.
#ifndef CORVALE_CORE_SECURE_WIPE_H
#define CORVALE_CORE_SECURE_WIPE_H

#include <cstddef>
#include <memory>
#include <vector>

namespace corvale {

// Overwrites `size` bytes with zeros in a way the
// compiler may not drop even when the memory is freed right after.
void SecureWipe(void* data, size_t size);

// An allocator that wipes every block it hands back, so a container of
// secrets is wiped on destruction and on every reallocation alike.
template <typename T>
struct WipingAllocator {
  typedef T value_type;
  WipingAllocator() noexcept {}
  template <typename U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}
  T* allocate(size_t count) { return std::allocator<T>().allocate(count); }
  void deallocate(T* block, size_t count) noexcept {
    SecureWipe(block, count * sizeof(T));
    std::allocator<T>().deallocate(block, count);
  }
};

template <typename T, typename U>
bool operator==(const WipingAllocator<T>&, const WipingAllocator<U>&) noexcept {
  return true;
}
template <typename T, typename U>
bool operator!=(const WipingAllocator<T>&, const WipingAllocator<U>&) noexcept {
  return false;
}

// Bytes that are wiped when released: keys, digests, decrypted scripts.
typedef std::vector<unsigned char, WipingAllocator<unsigned char> > SecretBytes;

}  // namespace corvale

#endif
