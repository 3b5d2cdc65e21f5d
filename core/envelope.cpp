#include "core/envelope.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "core/base64.h"
#include "core/guid_bytes.h"
#include "core/md5.h"
#include "core/sha256.h"

namespace corvale {

const char kEnvelopeGuid[] = "{4f2c9a61-7b3e-4d58-a0c2-6e91b5d7f384}";

const char kScriptBeginMarker[] = "-----BEGIN SCRIPT-----";
const char kScriptEndMarker[] = "-----END SCRIPT-----";
const char kEncScriptBeginMarker[] = "-----BEGIN ENC SCRIPT-----";
const char kEncScriptEndMarker[] = "-----END ENC SCRIPT-----";
const char kSignatureBeginMarker[] = "-----BEGIN SIGNATURE-----";
const char kSignatureEndMarker[] = "-----END SIGNATURE-----";

namespace {

// XORs every byte with key[i mod 32], the stream cipher of both directions,
// a key length at a time (which the compiler turns into vector XORs). The
// key is read from a local copy: the data could otherwise alias it.
void ApplyKey(const SecretBytes& key, unsigned char* data, size_t size) {
  unsigned char k[kEnvelopeKeySize];
  std::memcpy(k, key.data(), kEnvelopeKeySize);
  size_t whole = size - size % kEnvelopeKeySize;
  for (size_t at = 0; at < whole; at += kEnvelopeKeySize) {
    for (size_t j = 0; j < kEnvelopeKeySize; ++j) data[at + j] ^= k[j];
  }
  for (size_t j = 0; whole + j < size; ++j) data[whole + j] ^= k[j];
  SecureWipe(k, sizeof(k));
}

// Where a block's content lies in the text: from just after the first begin
// marker to the first end marker (both searched from the start of the text),
// or to the end of the text when the end marker stands before the begin
// marker. False when either marker is absent.
bool FindBlock(const std::string& text, const char* begin_marker, size_t begin_size, const char* end_marker,
               size_t end_size, size_t* start, size_t* length) {
  std::string::size_type begin = text.find(begin_marker, 0, begin_size);
  if (begin == std::string::npos) return false;
  std::string::size_type end = text.find(end_marker, 0, end_size);
  if (end == std::string::npos) return false;
  *start = begin + begin_size;
  *length = end >= *start ? end - *start : text.size() - *start;
  return true;
}

template <size_t BeginSize, size_t EndSize>
bool FindBlock(const std::string& text, const char (&begin_marker)[BeginSize], const char (&end_marker)[EndSize],
               size_t* start, size_t* length) {
  return FindBlock(text, begin_marker, BeginSize - 1, end_marker, EndSize - 1, start, length);
}

// Decodes a block where it lies, its line breaks skipped rather than first
// removed in a copy, into `bytes` (of any byte container) with `extra` zero
// bytes of room after the most the block can decode into. False when the
// block does not decode; `bytes` then holds nothing secret beyond what the
// caller's container wipes.
template <typename Bytes>
bool DecodeBlockInPlace(const std::string& text, size_t start, size_t length, size_t extra, Bytes* bytes,
                        size_t* written) {
  bytes->assign(Base64DecodedSizeLimit(length) + extra, 0);
  return Base64DecodeInto(text.data() + start, length, kBase64IgnoreEveryLineBreak,
                          reinterpret_cast<unsigned char*>(&(*bytes)[0]), written) == 0;
}

}  // namespace

std::string ExtractBlock(const std::string& text, const std::string& begin_marker,
                         const std::string& end_marker, bool decode) {
  try {
    size_t start = 0;
    size_t length = 0;
    if (!FindBlock(text, begin_marker.data(), begin_marker.size(), end_marker.data(), end_marker.size(), &start,
                   &length)) {
      return std::string();
    }
    std::string bytes;
    if (decode) {
      size_t written = 0;
      if (!DecodeBlockInPlace(text, start, length, 0, &bytes, &written)) return std::string();
      bytes.resize(written);
      return bytes;
    }
    // Every "\r\n", then every "\r", then every "\n" removed: no line
    // break character of either kind is left.
    bytes.reserve(length);
    for (size_t i = start; i < start + length; ++i) {
      if (text[i] != '\r' && text[i] != '\n') bytes.push_back(text[i]);
    }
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
  // The script is hashed where it lies, followed by the two GUIDs' bytes:
  // the digest of script || envelope GUID || site GUID without a copy.
  unsigned char guids[2 * kGuidByteCount];
  GuidTextToBytes(kEnvelopeGuid, guids);
  GuidTextToBytes(site_guid, guids + kGuidByteCount);
  unsigned char digest[kSha256DigestSize];
  Sha256Context context;
  context.Update(script, size);
  context.Update(guids, sizeof(guids));
  context.Finish(digest);
  int result = Base64Encode(digest, sizeof(digest), signature) == 0 ? 0 : 3;
  SecureWipe(digest, sizeof(digest));
  SecureWipe(guids, sizeof(guids));
  return result;
}

int OpenEnvelope(const std::string& envelope, const std::string& site_guid, std::string* script) {
  script->clear();
  std::string signature = ExtractBlock(envelope, kSignatureBeginMarker, kSignatureEndMarker, false);
  if (signature.empty()) return kEnvelopeMissingBlock;

  // One pass over each block: decoded where it lies in the envelope,
  // decrypted in the buffer it was decoded into, verified there, and copied
  // only once its signature matches.
  size_t start = 0;
  size_t length = 0;
  std::string clear;
  size_t clear_size = 0;
  try {
    if (FindBlock(envelope, kScriptBeginMarker, kScriptEndMarker, &start, &length) &&
        DecodeBlockInPlace(envelope, start, length, 0, &clear, &clear_size)) {
      clear.resize(clear_size);
    } else {
      clear.clear();
    }
  } catch (const std::bad_alloc&) {
    clear.clear();
  }

  SecretBytes decrypted;
  const char* text = clear.data();
  size_t text_size = clear.size();
  if (clear.empty()) {
    if (!FindBlock(envelope, kEncScriptBeginMarker, kEncScriptEndMarker, &start, &length)) {
      return kEnvelopeMissingBlock;
    }
    // Room for the padded length and its terminating zero: the padding
    // decrypts to key bytes and the zero ends the text in every case.
    size_t limit = Base64DecodedSizeLimit(length);
    if (limit > SIZE_MAX - 3 * kEnvelopeKeySize) return kEnvelopeUndecryptable;
    size_t encrypted_size = 0;
    try {
      if (!DecodeBlockInPlace(envelope, start, length, PaddedScriptLength(limit) + 1 - limit, &decrypted,
                              &encrypted_size)) {
        return kEnvelopeMissingBlock;
      }
    } catch (const std::bad_alloc&) {
      return kEnvelopeUndecryptable;
    }
    SecretBytes key;
    if (DeriveKey(site_guid, &key) != 0) return kEnvelopeUndecryptable;
    size_t padded = PaddedScriptLength(encrypted_size);
    ApplyKey(key, decrypted.data(), padded);
    text = reinterpret_cast<const char*>(decrypted.data());
    text_size = std::strlen(text);  // the byte after the padding is zero
  }

  std::string computed;
  if (ComputeScriptSignature(text, text_size, site_guid, &computed) != 0) return kEnvelopeBadSignature;
  if (computed != signature) return kEnvelopeBadSignature;
  if (text == clear.data()) {
    script->swap(clear);
    return kEnvelopeOk;
  }
  try {
    script->assign(text, text_size);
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
