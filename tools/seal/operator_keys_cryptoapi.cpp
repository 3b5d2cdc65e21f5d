// Operator keys through CryptoAPI (the Windows corvale-seal): PKCS#1 private
// keys are decoded by crypt32 and imported into an ephemeral provider
// context; key generation is left to the native tool, whose PEM output the
// Windows tool reads.
#include "tools/seal/operator_keys.h"

#include <windows.h>
#include <wincrypt.h>

#include <vector>

#include "core/operator_signature.h"
#include "core/win/site_keys.h"

#ifndef CALG_SHA_256
#define CALG_SHA_256 (ALG_CLASS_HASH | ALG_TYPE_ANY | 12)
#endif

namespace corvale_seal {

namespace {

const DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

// Provider, key and hash released on every path.
class Session {
 public:
  ~Session() {
    if (hash_ != 0) CryptDestroyHash(hash_);
    if (key_ != 0) CryptDestroyKey(key_);
    if (provider_ != 0) CryptReleaseContext(provider_, 0);
  }
  HCRYPTPROV provider_ = 0;
  HCRYPTKEY key_ = 0;
  HCRYPTHASH hash_ = 0;
  DWORD key_spec_ = AT_KEYEXCHANGE;
};

// Imports the PKCS#1 private key of `pem`; empty text on success.
std::string ImportPrivateKey(const std::string& pem, Session* session) {
  std::string der;
  if (!PemBody(pem, "RSA PRIVATE KEY", &der)) {
    if (PemBody(pem, "PRIVATE KEY", &der)) {
      return "the Windows corvale-seal reads PKCS#1 keys (\"-----BEGIN RSA PRIVATE KEY-----\"); convert with "
             "openssl rsa -in KEY -traditional -out KEY.rsa, or sign with the native tool";
    }
    return "not a PEM RSA private key";
  }
  BYTE* blob = NULL;
  DWORD blob_size = 0;
  if (!CryptDecodeObjectEx(kEncoding, PKCS_RSA_PRIVATE_KEY, reinterpret_cast<const BYTE*>(der.data()),
                           static_cast<DWORD>(der.size()), CRYPT_DECODE_ALLOC_FLAG, NULL, &blob, &blob_size)) {
    return "the RSA private key could not be decoded";
  }
  std::vector<BYTE> bytes(blob, blob + blob_size);
  SecureZeroMemory(blob, blob_size);
  LocalFree(blob);
  if (bytes.size() >= sizeof(BLOBHEADER) &&
      reinterpret_cast<const BLOBHEADER*>(&bytes[0])->aiKeyAlg == CALG_RSA_SIGN) {
    session->key_spec_ = AT_SIGNATURE;
  }
  bool imported = CryptAcquireContextW(&session->provider_, NULL, NULL, PROV_RSA_AES, CRYPT_VERIFYCONTEXT) &&
                  CryptImportKey(session->provider_, &bytes[0], static_cast<DWORD>(bytes.size()), 0, 0,
                                 &session->key_);
  SecureZeroMemory(&bytes[0], bytes.size());
  return imported ? std::string() : "the RSA private key could not be imported";
}

// The SubjectPublicKeyInfo of an imported key.
std::string ExportPublicKeyInfo(HCRYPTKEY key, std::string* der, int* bits) {
  DWORD size = 0;
  if (!CryptExportKey(key, 0, PUBLICKEYBLOB, 0, NULL, &size)) return "the public key could not be exported";
  std::vector<BYTE> blob(size);
  if (!CryptExportKey(key, 0, PUBLICKEYBLOB, 0, &blob[0], &size)) return "the public key could not be exported";
  DWORD rsa_size = 0;
  if (!CryptEncodeObjectEx(kEncoding, RSA_CSP_PUBLICKEYBLOB, &blob[0], 0, NULL, NULL, &rsa_size)) {
    return "the public key could not be encoded";
  }
  std::vector<BYTE> rsa(rsa_size);
  if (!CryptEncodeObjectEx(kEncoding, RSA_CSP_PUBLICKEYBLOB, &blob[0], 0, NULL, &rsa[0], &rsa_size)) {
    return "the public key could not be encoded";
  }
  static BYTE kNullParameters[] = {0x05, 0x00};
  CERT_PUBLIC_KEY_INFO info;
  ZeroMemory(&info, sizeof(info));
  info.Algorithm.pszObjId = const_cast<LPSTR>(szOID_RSA_RSA);
  info.Algorithm.Parameters.cbData = sizeof(kNullParameters);
  info.Algorithm.Parameters.pbData = kNullParameters;
  info.PublicKey.cbData = rsa_size;
  info.PublicKey.pbData = &rsa[0];
  DWORD info_size = 0;
  if (!CryptEncodeObjectEx(kEncoding, X509_PUBLIC_KEY_INFO, &info, 0, NULL, NULL, &info_size)) {
    return "the public key could not be encoded";
  }
  der->assign(info_size, '\0');
  if (!CryptEncodeObjectEx(kEncoding, X509_PUBLIC_KEY_INFO, &info, 0, NULL, reinterpret_cast<BYTE*>(&(*der)[0]),
                           &info_size)) {
    der->clear();
    return "the public key could not be encoded";
  }
  der->resize(info_size);
  DWORD key_bits = 0;
  DWORD bits_size = sizeof(key_bits);
  if (CryptGetKeyParam(key, KP_KEYLEN, reinterpret_cast<BYTE*>(&key_bits), &bits_size, 0)) {
    *bits = static_cast<int>(key_bits);
  }
  return std::string();
}

}  // namespace

std::string GenerateKey(int, std::string* private_pem) {
  private_pem->clear();
  return "the Windows corvale-seal does not make keys: run corvale-seal --genkey on a Linux machine (OpenSSL), "
         "or openssl genrsa -traditional -out KEY 3072";
}

std::string PublicKeyDer(const std::string& key_pem, std::string* der, int* bits) {
  der->clear();
  *bits = 0;
  std::string public_der;
  if (PemBody(key_pem, "PUBLIC KEY", &public_der)) {
    // Checked by importing it the way the client does.
    HCRYPTPROV provider = 0;
    if (!CryptAcquireContextW(&provider, NULL, NULL, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) {
      return "no CryptoAPI provider";
    }
    CERT_PUBLIC_KEY_INFO* info = NULL;
    DWORD info_size = 0;
    HCRYPTKEY key = 0;
    bool ok = CryptDecodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO,
                                  reinterpret_cast<const BYTE*>(public_der.data()),
                                  static_cast<DWORD>(public_der.size()), CRYPT_DECODE_ALLOC_FLAG, NULL, &info,
                                  &info_size) &&
              CryptImportPublicKeyInfo(provider, X509_ASN_ENCODING, info, &key);
    if (info != NULL) LocalFree(info);
    DWORD key_bits = 0;
    DWORD bits_size = sizeof(key_bits);
    if (ok) ok = CryptGetKeyParam(key, KP_KEYLEN, reinterpret_cast<BYTE*>(&key_bits), &bits_size, 0) != FALSE;
    if (key != 0) CryptDestroyKey(key);
    CryptReleaseContext(provider, 0);
    if (!ok) return "not an RSA public key";
    *der = public_der;
    *bits = static_cast<int>(key_bits);
    return std::string();
  }
  Session session;
  std::string problem = ImportPrivateKey(key_pem, &session);
  if (!problem.empty()) return problem;
  return ExportPublicKeyInfo(session.key_, der, bits);
}

std::string SignSha256(const std::string& private_pem, const std::string& message, std::string* signature) {
  signature->clear();
  Session session;
  std::string problem = ImportPrivateKey(private_pem, &session);
  if (!problem.empty()) return problem;
  if (!CryptCreateHash(session.provider_, CALG_SHA_256, 0, 0, &session.hash_) ||
      !CryptHashData(session.hash_, reinterpret_cast<const BYTE*>(message.data()), static_cast<DWORD>(message.size()),
                     0)) {
    return "the message could not be hashed";
  }
  DWORD size = 0;
  if (!CryptSignHashW(session.hash_, session.key_spec_, NULL, 0, NULL, &size)) return "the signature could not be made";
  std::string reversed(size, '\0');
  if (!CryptSignHashW(session.hash_, session.key_spec_, NULL, 0, reinterpret_cast<BYTE*>(&reversed[0]), &size)) {
    return "the signature could not be made";
  }
  reversed.resize(size);
  // CryptoAPI writes the signature least significant byte first.
  signature->assign(reversed.rbegin(), reversed.rend());
  return std::string();
}

bool VerifySha256(const std::string& public_der, const std::string& message, const std::string& signature) {
  return corvale::VerifyWithCryptoApi(public_der, message, signature);
}

}  // namespace corvale_seal
