// The module server's side of the envelope: seals a setup-info script for a
// site so that OpenEnvelope with the same site GUID text yields it back
// byte for byte. Used by the site operator's tool and by tests.
#ifndef CORVALE_CORE_ENVELOPE_SEAL_H
#define CORVALE_CORE_ENVELOPE_SEAL_H

#include <string>

namespace corvale {

enum SealResult {
  kSealOk = 0,
  kSealEmptyScript = 1,     // nothing to seal
  kSealZeroByte = 2,        // a script is a text: a zero byte would end it early
  kSealEncryptFailed = 3,   // key derivation or allocation
  kSealSignFailed = 4,      // signature could not be computed
  kSealEncodingFailed = 5,  // base64 encoding or allocation
};

// Builds the envelope text: a "-----BEGIN ENC SCRIPT-----" block (with
// `encrypt`) or a "-----BEGIN SCRIPT-----" block, base64 in lines of 64
// characters, followed by the signature block. The encrypted form carries
// the script's own terminating zero byte, so decryption stops exactly at the
// script's end instead of running into key-derived padding. The site GUID
// text is used as given: its exact spelling keys the encryption.
int SealEnvelope(const std::string& script, const std::string& site_guid, bool encrypt,
                 std::string* envelope);

}  // namespace corvale

#endif
