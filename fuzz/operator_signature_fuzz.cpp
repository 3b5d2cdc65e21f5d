// Downloaded envelopes are untrusted input: reading an operator signature
// block must end in a code whatever the bytes, what it accepts must follow
// the format, and the URL checks must hold for any text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/operator_signature.h"

namespace {

bool RejectAll(const std::string&, const std::string&, const std::string&) { return false; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);

  corvale::OperatorSignature read;
  int result = corvale::ReadOperatorSignature(input, &read);
  if (result == corvale::kOperatorSignatureRead) {
    if (read.expires_line.compare(0, 8, corvale::kExpiresPrefix) != 0) std::abort();
    if (read.origins_line.compare(0, 8, corvale::kOriginsPrefix) != 0) std::abort();
    if (read.signature.empty() || read.signature.size() > corvale::kOperatorKeyMaxBits / 8) std::abort();
    if (corvale::FormatUtcTime(read.expires_at) != read.expires_line.substr(8)) std::abort();
    for (size_t i = 0; i < read.origins.size(); ++i) {
      if (!corvale::IsOriginPrefix(read.origins[i])) std::abort();
    }
    // The block the signing tool writes for the same content reads back alike.
    corvale::OperatorSignature again;
    std::string block =
        corvale::FormatOperatorSignatureBlock(read.expires_line, read.origins_line, read.signature);
    if (corvale::ReadOperatorSignature(block, &again) != corvale::kOperatorSignatureRead) std::abort();
    if (again.signature != read.signature || again.origins != read.origins) std::abort();
  } else if (result != corvale::kOperatorSignatureAbsent && result != corvale::kOperatorSignatureMalformed) {
    std::abort();
  }

  // A pinned site whose key verifies nothing is always refused, and then
  // allows only its own server.
  corvale::SitePins pins;
  pins.pinned = true;
  pins.keys.push_back("key");
  corvale::SiteTrust trust = corvale::BeginSiteTrust(pins, "https://modules.example.com/");
  corvale::CheckOperatorSignature(input, "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", "script", pins, 0, RejectAll,
                                  &trust);
  if (!trust.Refused() || trust.prefixes.size() != 1) std::abort();
  if (trust.AllowsUrl(input) && !corvale::UrlIsBelowPrefix(input, "https://modules.example.com/")) std::abort();

  std::string prefix;
  if (corvale::ServerUrlPrefix(input, &prefix) && corvale::IsOriginPrefix(prefix) &&
      !corvale::UrlIsBelowPrefix(prefix, prefix)) {
    std::abort();
  }
  corvale::ParsePinnedKeys(input);
  return 0;
}
