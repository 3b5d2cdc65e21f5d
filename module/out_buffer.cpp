/*
 * Copies a string into a new NUL-terminated heap block for callers, and frees such blocks with the
 * matching array delete.
 */
#include "module/out_buffer.h"

#include <cstring>
#include <new>

namespace corvale {

int HandOutText(const std::string& text, char** buffer, int* length) {
  if (text.empty()) return -1;
  char* block = new (std::nothrow) char[text.size() + 1];
  if (block == NULL) {
    *buffer = NULL;
    return -2;
  }
  std::memset(block, 0, text.size() + 1);
  std::memcpy(block, text.data(), text.size());
  *buffer = block;
  *length = static_cast<int>(text.size());
  return 0;
}

void ReleaseOutText(void* buffer) { delete[] static_cast<char*>(buffer); }

}  // namespace corvale
