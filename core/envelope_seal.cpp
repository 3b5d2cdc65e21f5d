/*
 * Signs the clear script, then base64-encodes either that script or its XOR-encrypted form and
 * appends the script block and then the signature block. Each block sits between its markers with
 * its body in lines of 64 characters. The signature covers the clear text in both forms, so the
 * opening side checks it after decrypting.
 */
#include "core/envelope_seal.h"

#include <new>

#include "core/base64.h"
#include "core/envelope.h"

namespace corvale {

namespace {

const size_t kLineLength = 64;

void AppendBlock(const char* begin_marker, const std::string& body, const char* end_marker,
                 std::string* out) {
  out->append(begin_marker).append("\n");
  for (size_t at = 0; at < body.size(); at += kLineLength) {
    // append with a count past the end takes only what remains, so the last line may be shorter;
    // an empty body writes just the two marker lines.
    out->append(body, at, kLineLength).append("\n");
  }
  out->append(end_marker).append("\n");
}

}  // namespace

int SealEnvelope(const std::string& script, const std::string& site_guid, bool encrypt,
                 std::string* envelope) {
  envelope->clear();
  if (script.empty()) return kSealEmptyScript;
  // Refused in both forms because the opening side reads a decrypted script only up to its first
  // zero byte.
  if (script.find('\0') != std::string::npos) return kSealZeroByte;
  try {
    std::string signature;
    if (ComputeScriptSignature(script.data(), script.size(), site_guid, &signature) != 0) {
      return kSealSignFailed;
    }
    std::string body;
    if (encrypt) {
      std::string encrypted;
      // size() + 1 takes the terminating zero of the text along.
      if (EncryptScript(site_guid, script.c_str(), script.size() + 1, &encrypted) != 0) {
        return kSealEncryptFailed;
      }
      if (Base64Encode(encrypted.data(), encrypted.size(), &body) != 0) return kSealEncodingFailed;
      AppendBlock(kEncScriptBeginMarker, body, kEncScriptEndMarker, envelope);
    } else {
      if (Base64Encode(script.data(), script.size(), &body) != 0) return kSealEncodingFailed;
      AppendBlock(kScriptBeginMarker, body, kScriptEndMarker, envelope);
    }
    AppendBlock(kSignatureBeginMarker, signature, kSignatureEndMarker, envelope);
  } catch (const std::bad_alloc&) {
    // Any partly built text is dropped, so a failure never leaves an envelope behind.
    envelope->clear();
    return kSealEncodingFailed;
  }
  return kSealOk;
}

}  // namespace corvale
