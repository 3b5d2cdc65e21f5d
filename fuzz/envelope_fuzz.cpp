// Downloaded envelopes are untrusted input: whatever the bytes, opening one
// must end in a code, and base64 must round-trip what it accepts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/base64.h"
#include "core/envelope.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);

  std::string bytes;
  if (corvale::Base64Decode(input, &bytes) == 0) {
    std::string text;
    std::string again;
    if (corvale::Base64Encode(bytes.data(), bytes.size(), &text) != 0) std::abort();
    if (corvale::Base64Decode(text, &again) != 0 || again != bytes) std::abort();
  }

  std::string script = "left over";
  int result = corvale::OpenEnvelope(input, "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", &script);
  if (result != corvale::kEnvelopeOk && !script.empty()) std::abort();
  if (result != corvale::kEnvelopeOk && result != corvale::kEnvelopeMissingBlock &&
      result != corvale::kEnvelopeBadSignature && result != corvale::kEnvelopeUndecryptable) {
    std::abort();
  }

  std::string signature;
  corvale::MakeVerifyURLSignature(input, &signature);
  return 0;
}
