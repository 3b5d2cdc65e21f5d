// corvale-seal's RSA work for operator signatures, behind one small
// interface: OpenSSL's libcrypto in the native tool, CryptoAPI in the
// Windows build (which signs and reads keys but does not make them).
//
// Private keys are PEM files. The tool writes PKCS#1 ("-----BEGIN RSA
// PRIVATE KEY-----"), which both builds read; the native build also reads
// any other private key PEM that OpenSSL reads (PKCS#8 included).
#ifndef CORVALE_TOOLS_SEAL_OPERATOR_KEYS_H
#define CORVALE_TOOLS_SEAL_OPERATOR_KEYS_H

#include <string>

namespace corvale_seal {

// Each returns an empty text on success, else what went wrong.

// A new RSA key of `bits` bits as a PKCS#1 PEM text.
std::string GenerateKey(int bits, std::string* private_pem);

// The DER SubjectPublicKeyInfo of a private key PEM or of a public key PEM
// ("-----BEGIN PUBLIC KEY-----"), and its size in bits.
std::string PublicKeyDer(const std::string& key_pem, std::string* der, int* bits);

// RSA PKCS#1 v1.5 with SHA-256; the signature most significant byte first.
std::string SignSha256(const std::string& private_pem, const std::string& message, std::string* signature);

// The client's check, run by the tool on what it has just signed.
bool VerifySha256(const std::string& public_der, const std::string& message, const std::string& signature);

// The bytes of the first PEM block labelled `label` ("PUBLIC KEY", ...);
// false when there is none or its base64 does not decode.
bool PemBody(const std::string& text, const std::string& label, std::string* der);

}  // namespace corvale_seal

#endif
