// Handing a text out of the library: a new block of length + 1 bytes,
// zero-filled and NUL-terminated, released by the caller through MemFree.
#ifndef CORVALE_MODULE_OUT_BUFFER_H
#define CORVALE_MODULE_OUT_BUFFER_H

#include <string>

namespace corvale {

// 0: handed out. -1: the text is empty (nothing touched). -2: allocation
// failed (*buffer set to null, *length untouched).
int HandOutText(const std::string& text, char** buffer, int* length);

// Releases a block from HandOutText; null is ignored.
void ReleaseOutText(void* buffer);

}  // namespace corvale

#endif
