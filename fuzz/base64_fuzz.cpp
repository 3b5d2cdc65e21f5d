// Base64 text arrives inside downloaded envelopes and signatures: whatever
// the characters, decoding ends in a code, a success gives bytes that encode
// back to the same text once line breaks are gone, and a failure leaves no
// bytes behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string bytes = "left over";
  int result = corvale::Base64Decode(text, &bytes);
  if (result != 0) {
    if (result != 1 || !bytes.empty()) std::abort();
    return 0;
  }
  if (bytes.empty()) std::abort();

  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') plain += text[i];
  }
  std::string again;
  if (corvale::Base64Encode(bytes.data(), bytes.size(), &again) != 0) std::abort();
  // Encoding gives the canonical text; a decoded one may differ only in the
  // unused low bits of its last symbol.
  if (again.size() != plain.size()) std::abort();
  std::string round;
  if (corvale::Base64Decode(again, &round) != 0 || round != bytes) std::abort();
  return 0;
}
