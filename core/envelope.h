// The setup-info envelope: the module list (an XML script) in base64, clear
// or encrypted with a key derived from the site GUID, plus a signature that
// binds the script to the site. The same key derivation signs server URLs
// (the page's "DOMAINHASH").
#ifndef CORVALE_CORE_ENVELOPE_H
#define CORVALE_CORE_ENVELOPE_H

#include <cstddef>
#include <string>

#include "core/secure_wipe.h"

namespace corvale {

// Built into every deliverable that opens envelopes; the module server signs
// with the same value.
extern const char kEnvelopeGuid[];  // "{4f2c9a61-7b3e-4d58-a0c2-6e91b5d7f384}"

extern const char kScriptBeginMarker[];     // "-----BEGIN SCRIPT-----"
extern const char kScriptEndMarker[];       // "-----END SCRIPT-----"
extern const char kEncScriptBeginMarker[];  // "-----BEGIN ENC SCRIPT-----"
extern const char kEncScriptEndMarker[];    // "-----END ENC SCRIPT-----"
extern const char kSignatureBeginMarker[];  // "-----BEGIN SIGNATURE-----"
extern const char kSignatureEndMarker[];    // "-----END SIGNATURE-----"

const size_t kEnvelopeKeySize = 32;

// Results of OpenEnvelope.
enum EnvelopeResult {
  kEnvelopeOk = 0,
  kEnvelopeMissingBlock = 14,   // no signature, or no usable script block
  kEnvelopeBadSignature = 15,   // signature not computable or not matching
  kEnvelopeUndecryptable = 16,  // the encrypted script could not be decrypted
};

// The block between the first begin marker and the first end marker (both
// searched from the start of the text; an end marker standing before the
// begin marker lets the block run to the end of the text), with every line
// break removed. With `decode`, the base64-decoded bytes. Empty when a marker
// is absent or the decode fails.
std::string ExtractBlock(const std::string& text, const std::string& begin_marker,
                         const std::string& end_marker, bool decode);

// key = SHA-256(MD5(last half of d) || MD5(first half of d) || d) with
// d = SHA-256(text). 0 ok; 1 to 4 name the failing digest step in order.
int DeriveKey(const std::string& text, SecretBytes* key);

// Length of the buffer an encrypted script of `size` bytes decrypts into:
// 32 up to 32 bytes, else the next multiple of 32, a full extra block when
// `size` already is one (33 gives 64, 64 gives 96).
size_t PaddedScriptLength(size_t size);

// XORs the padded, zero-extended bytes with the repeating key of the site
// GUID. `buffer` receives PaddedScriptLength(size) bytes plus a terminating
// zero. The script is the buffer read as text: the padding decrypts to key
// bytes, so only a plaintext that carries its own zero byte reads back
// exactly. 0 ok, 1 key derivation failed, 2 allocation failed.
int DecryptScript(const std::string& site_guid, const void* encrypted, size_t size,
                  SecretBytes* buffer);

// The inverse used by the sealing side: each byte XORed with the repeating
// key, no padding added. 0 ok, 1 key derivation failed, 2 allocation failed.
int EncryptScript(const std::string& site_guid, const void* script, size_t size,
                  std::string* encrypted);

// base64(SHA-256(script || bytes of kEnvelopeGuid || bytes of site GUID)),
// 44 characters. 0 ok, 3 encoding failed. (1, allocation failed, and 2,
// digest failed, no longer arise: the script is hashed where it lies,
// followed by the GUID bytes, rather than copied into a joined buffer.)
int ComputeScriptSignature(const void* script, size_t size, const std::string& site_guid,
                           std::string* signature);

// Verifies (and decrypts) the envelope for the site. `script` is emptied
// first and receives the script only on kEnvelopeOk. A clear script block
// wins over an encrypted one.
int OpenEnvelope(const std::string& envelope, const std::string& site_guid, std::string* script);

// base64(DeriveKey(prefix)) where the prefix runs up to and including the
// first "/" after "//": scheme, host and port decide, the path does not.
// 0 ok, 1 no "//", 2 no "/" after it, 3 key derivation failed, 4 encoding
// failed; on failure the signature is empty.
int MakeVerifyURLSignature(const std::string& url, std::string* signature);

// True when the server URL's signature computes and equals `expected`
// exactly (byte-wise, case-sensitive).
bool VerifyServerUrl(const std::string& server_url, const std::string& expected);

}  // namespace corvale

#endif
