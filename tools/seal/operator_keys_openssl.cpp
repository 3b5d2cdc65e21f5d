// Operator keys through OpenSSL's libcrypto (the native corvale-seal).
#include "tools/seal/operator_keys.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>

#include "core/operator_signature.h"

namespace corvale_seal {

namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CtxFree {
  void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
typedef std::unique_ptr<EVP_PKEY, KeyFree> Key;

std::unique_ptr<BIO, BioFree> ReadBio(const std::string& text) {
  return std::unique_ptr<BIO, BioFree>(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

// A passphrase-protected key is refused rather than asked for on the
// terminal: the tool runs in scripts.
int NoPassphrase(char*, int, int, void*) { return 0; }

Key ReadPrivateKey(const std::string& pem) {
  std::unique_ptr<BIO, BioFree> bio = ReadBio(pem);
  return Key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, NoPassphrase, nullptr) : nullptr);
}

Key ReadAnyKey(const std::string& pem) {
  Key key = ReadPrivateKey(pem);
  if (key) return key;
  std::unique_ptr<BIO, BioFree> bio = ReadBio(pem);
  return Key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, NoPassphrase, nullptr) : nullptr);
}

}  // namespace

std::string GenerateKey(int bits, std::string* private_pem) {
  private_pem->clear();
  std::unique_ptr<EVP_PKEY_CTX, CtxFree> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr));
  EVP_PKEY* made = nullptr;
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), bits) != 1 ||
      EVP_PKEY_keygen(ctx.get(), &made) != 1) {
    return "the RSA key could not be made";
  }
  Key key(made);
  std::unique_ptr<BIO, BioFree> out(BIO_new(BIO_s_mem()));
  if (!out || PEM_write_bio_PrivateKey_traditional(out.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    return "the key could not be written as PEM";
  }
  char* data = nullptr;
  long size = BIO_get_mem_data(out.get(), &data);
  private_pem->assign(data, size);
  return std::string();
}

std::string PublicKeyDer(const std::string& key_pem, std::string* der, int* bits) {
  der->clear();
  *bits = 0;
  Key key = ReadAnyKey(key_pem);
  if (!key) return "not a PEM private key without passphrase, nor a public key";
  if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) return "not an RSA key";
  unsigned char* bytes = nullptr;
  int size = i2d_PUBKEY(key.get(), &bytes);
  if (size <= 0) return "the public key could not be encoded";
  der->assign(reinterpret_cast<char*>(bytes), size);
  OPENSSL_free(bytes);
  *bits = EVP_PKEY_get_bits(key.get());
  return std::string();
}

std::string SignSha256(const std::string& private_pem, const std::string& message, std::string* signature) {
  signature->clear();
  Key key = ReadPrivateKey(private_pem);
  if (!key) return "not a PEM private key without passphrase";
  if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) return "not an RSA key";
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  size_t size = 0;
  const unsigned char* data = reinterpret_cast<const unsigned char*>(message.data());
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &size, data, message.size()) != 1) {
    return "the signature could not be made";
  }
  signature->assign(size, '\0');
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(&(*signature)[0]), &size, data, message.size()) != 1) {
    signature->clear();
    return "the signature could not be made";
  }
  signature->resize(size);
  return std::string();
}

bool VerifySha256(const std::string& public_der, const std::string& message, const std::string& signature) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(public_der.data());
  Key key(d2i_PUBKEY(nullptr, &p, static_cast<long>(public_der.size())));
  if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) return false;
  int bits = EVP_PKEY_get_bits(key.get());
  if (bits < corvale::kOperatorKeyMinBits || bits > corvale::kOperatorKeyMaxBits) return false;
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  return ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
         EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

}  // namespace corvale_seal
