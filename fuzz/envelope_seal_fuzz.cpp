// What the site operator's tool seals, the product must open: for any script
// and site GUID text, a sealed envelope opens to the very same bytes, clear
// or encrypted, and not for another site's GUID.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/envelope.h"
#include "core/envelope_seal.h"
#include "core/guid_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // First byte: bit 0 encrypts, bit 1 takes the GUID from the first line of
  // the rest instead of a fixed one; the rest (after that line): the script.
  bool encrypt = (data[0] & 1) != 0;
  std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string guid = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
  std::string script = rest;
  if (data[0] & 2) {
    std::string::size_type line = rest.find('\n');
    guid = rest.substr(0, line);
    script = line == std::string::npos ? std::string() : rest.substr(line + 1);
  }

  std::string envelope;
  int sealed = corvale::SealEnvelope(script, guid, encrypt, &envelope);
  if (script.empty()) {
    if (sealed != corvale::kSealEmptyScript) std::abort();
    return 0;
  }
  if (script.find('\0') != std::string::npos) {
    if (sealed != corvale::kSealZeroByte) std::abort();
    return 0;
  }
  if (sealed != corvale::kSealOk) std::abort();

  std::string opened;
  if (corvale::OpenEnvelope(envelope, guid, &opened) != corvale::kEnvelopeOk) std::abort();
  if (opened != script) std::abort();
  // Another site's GUID opens nothing. The signature binds the script to the
  // GUID's 16 bytes, so this holds for well-formed GUIDs; every malformed
  // text gives the same zero bytes, and a short encrypted script then opens
  // with another text whenever the few key bytes it uses happen to agree.
  unsigned char bytes[corvale::kGuidByteCount];
  if (corvale::GuidTextToBytes(guid, bytes)) {
    std::string other_guid = guid;
    other_guid[1] = other_guid[1] == '0' ? '1' : '0';
    std::string other;
    if (corvale::OpenEnvelope(envelope, other_guid, &other) == corvale::kEnvelopeOk) std::abort();
  }
  return 0;
}
