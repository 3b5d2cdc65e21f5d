#include "core/envelope.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "core/base64.h"
#include "core/guid_bytes.h"
#include "core/md5.h"
#include "core/sha256.h"
#include "core/text_util.h"

namespace corvale {

const char kEnvelopeGuid[] = "{4f2c9a61-7b3e-4d58-a0c2-6e91b5d7f384}";

const char kScriptBeginMarker[] = "-----BEGIN SCRIPT-----";
const char kScriptEndMarker[] = "-----END SCRIPT-----";
const char kEncScriptBeginMarker[] = "-----BEGIN ENC SCRIPT-----";
const char kEncScriptEndMarker[] = "-----END ENC SCRIPT-----";
const char kSignatureBeginMarker[] = "-----BEGIN SIGNATURE-----";
const char kSignatureEndMarker[] = "-----END SIGNATURE-----";

namespace {

// XORs every byte with key[i mod 32], the stream cipher of both directions.
void ApplyKey(const SecretBytes& key, unsigned char* data, size_t size) {
  for (size_t i = 0; i < size; ++i) data[i] ^= key[i % kEnvelopeKeySize];
}

}  // namespace

std::string ExtractBlock(const std::string& text, const std::string& begin_marker,
                         const std::string& end_marker, bool decode) {
  try {
    std::string::size_type begin = text.find(begin_marker);
    if (begin == std::string::npos) return std::string();
    std::string::size_type end = text.find(end_marker);
    if (end == std::string::npos) return std::string();
    std::string::size_type start = begin + begin_marker.size();
    std::string block = end >= start ? text.substr(start, end - start) : text.substr(start);
    block = ReplaceAll(ReplaceAll(ReplaceAll(block, "\r\n", ""), "\r", ""), "\n", "");
    if (!decode) return block;
    std::string bytes;
    if (Base64Decode(block, &bytes) != 0) return std::string();
    return bytes;
  } catch (const std::bad_alloc&) {
    return std::string();
  }
}

int DeriveKey(const std::string& text, SecretBytes* key) {
  key->clear();
  try {
    SecretBytes d;
    if (Sha256Digest(text.data(), text.size(), &d) != 0) return 1;
    SecretBytes m1;
    if (Md5Digest(d.data() + 16, 16, &m1) != 0) return 2;
    SecretBytes m2;
    if (Md5Digest(d.data(), 16, &m2) != 0) return 3;
    SecretBytes joined;
    joined.reserve(kMd5DigestSize * 2 + kSha256DigestSize);
    joined.insert(joined.end(), m1.begin(), m1.end());
    joined.insert(joined.end(), m2.begin(), m2.end());
    joined.insert(joined.end(), d.begin(), d.end());
    if (Sha256Digest(joined.data(), joined.size(), key) != 0) return 4;
  } catch (const std::bad_alloc&) {  // only the joined buffer allocates here
    key->clear();
    return 4;
  }
  return 0;
}

size_t PaddedScriptLength(size_t size) {
  if (size <= kEnvelopeKeySize) return kEnvelopeKeySize;
  return (size / kEnvelopeKeySize + 1) * kEnvelopeKeySize;
}

int DecryptScript(const std::string& site_guid, const void* encrypted, size_t size,
                  SecretBytes* buffer) {
  buffer->clear();
  SecretBytes key;
  if (DeriveKey(site_guid, &key) != 0) return 1;
  if (size > SIZE_MAX - 2 * kEnvelopeKeySize) return 2;
  size_t padded = PaddedScriptLength(size);
  try {
    buffer->assign(padded + 1, 0);
  } catch (const std::bad_alloc&) {
    buffer->clear();
    return 2;
  }
  if (size > 0) std::memcpy(buffer->data(), encrypted, size);
  ApplyKey(key, buffer->data(), padded);
  return 0;
}

int EncryptScript(const std::string& site_guid, const void* script, size_t size,
                  std::string* encrypted) {
  encrypted->clear();
  SecretBytes key;
  if (DeriveKey(site_guid, &key) != 0) return 1;
  try {
    encrypted->assign(static_cast<const char*>(script), size);
  } catch (const std::bad_alloc&) {
    return 2;
  }
  ApplyKey(key, reinterpret_cast<unsigned char*>(&(*encrypted)[0]), size);
  return 0;
}

int ComputeScriptSignature(const void* script, size_t size, const std::string& site_guid,
                           std::string* signature) {
  signature->clear();
  if (size > SIZE_MAX - 2 * kGuidByteCount) return 1;
  SecretBytes buffer;
  try {
    buffer.resize(size + 2 * kGuidByteCount);
  } catch (const std::bad_alloc&) {
    return 1;
  }
  if (size > 0) std::memcpy(buffer.data(), script, size);
  GuidTextToBytes(kEnvelopeGuid, buffer.data() + size);
  GuidTextToBytes(site_guid, buffer.data() + size + kGuidByteCount);
  SecretBytes digest;
  if (Sha256Digest(buffer.data(), buffer.size(), &digest) != 0) return 2;
  if (Base64Encode(digest.data(), digest.size(), signature) != 0) return 3;
  return 0;
}

int OpenEnvelope(const std::string& envelope, const std::string& site_guid, std::string* script) {
  script->clear();
  std::string clear = ExtractBlock(envelope, kScriptBeginMarker, kScriptEndMarker, true);
  std::string signature = ExtractBlock(envelope, kSignatureBeginMarker, kSignatureEndMarker, false);
  if (signature.empty()) return kEnvelopeMissingBlock;

  // The script is verified where it lies, so a decrypted text is never
  // copied before its signature matches.
  SecretBytes decrypted;
  const char* text = clear.data();
  size_t length = clear.size();
  if (clear.empty()) {
    std::string encrypted =
        ExtractBlock(envelope, kEncScriptBeginMarker, kEncScriptEndMarker, true);
    if (encrypted.empty()) return kEnvelopeMissingBlock;
    if (DecryptScript(site_guid, encrypted.data(), encrypted.size(), &decrypted) != 0) {
      return kEnvelopeUndecryptable;
    }
    text = reinterpret_cast<const char*>(decrypted.data());
    length = std::strlen(text);  // the buffer ends in a zero byte
  }

  std::string computed;
  if (ComputeScriptSignature(text, length, site_guid, &computed) != 0) return kEnvelopeBadSignature;
  if (computed != signature) return kEnvelopeBadSignature;
  try {
    script->assign(text, length);
  } catch (const std::bad_alloc&) {
    script->clear();
    return kEnvelopeBadSignature;
  }
  return kEnvelopeOk;
}

int MakeVerifyURLSignature(const std::string& url, std::string* signature) {
  signature->clear();
  std::string::size_type scheme_end = url.find("//");
  if (scheme_end == std::string::npos) return 1;
  std::string::size_type slash = url.find('/', scheme_end + 2);
  if (slash == std::string::npos) return 2;
  SecretBytes key;
  try {
    if (DeriveKey(url.substr(0, slash + 1), &key) != 0) return 3;
  } catch (const std::bad_alloc&) {
    return 3;
  }
  if (Base64Encode(key.data(), key.size(), signature) != 0) return 4;
  return 0;
}

bool VerifyServerUrl(const std::string& server_url, const std::string& expected) {
  std::string signature;
  if (MakeVerifyURLSignature(server_url, &signature) != 0) return false;
  return signature == expected;
}

}  // namespace corvale
