// The site operator's signature over a setup info, and the trust a machine
// gives a site whose key it pins.
//
// The base envelope binds a script to a site GUID with a plain digest: any
// one who knows the (public) GUID can reseal a script. A site operator who
// holds an RSA key pair can add one more block to the envelope:
//
//   -----BEGIN OPERATOR SIGNATURE-----
//   expires=2027-06-30T00:00:00Z
//   origins=https://log.example.com/ https://serial.example.com/s/
//   <base64 lines of an RSA PKCS#1 v1.5 SHA-256 signature>
//   -----END OPERATOR SIGNATURE-----
//
// The signature covers BuildSignedSetupInfoMessage: a tag line, the site
// GUID text, the module server's URL prefix (lower case), the two header
// lines and the script bytes as the client opens them, so a signed script
// cannot be moved to another site, another server, a later date or another
// set of origins. Older clients ignore the block.
//
// Machines pin a site's public key (base64 DER SubjectPublicKeyInfo) per site
// GUID; CheckSiteTrust decides what a site's envelope is worth on this
// machine. This file is platform-free: the RSA check itself is handed in
// (CryptoAPI in the product, OpenSSL in the native tests and tools).
#ifndef CORVALE_CORE_OPERATOR_SIGNATURE_H
#define CORVALE_CORE_OPERATOR_SIGNATURE_H

#include <cstdint>
#include <string>
#include <vector>

namespace corvale {

extern const char kOperatorSignatureBeginMarker[];  // "-----BEGIN OPERATOR SIGNATURE-----"
extern const char kOperatorSignatureEndMarker[];    // "-----END OPERATOR SIGNATURE-----"
extern const char kSignedSetupInfoTag[];            // "corvale-setupinfo-1"
extern const char kExpiresPrefix[];                 // "expires="
extern const char kOriginsPrefix[];                 // "origins="

// RSA modulus sizes an operator key may have.
const int kOperatorKeyMinBits = 2048;
const int kOperatorKeyMaxBits = 4096;
const int kOperatorKeyDefaultBits = 3072;

// The block's content once read.
struct OperatorSignature {
  std::string expires_line;          // "expires=" + time, exactly as signed
  std::string origins_line;          // "origins=" + prefixes, exactly as signed
  int64_t expires_at = 0;            // the time in seconds since 1970-01-01T00:00:00Z
  std::vector<std::string> origins;  // the prefixes of origins_line, in order
  std::string signature;             // the decoded signature bytes, most significant first
};

enum OperatorSignatureRead {
  kOperatorSignatureRead = 0,
  kOperatorSignatureAbsent = 1,     // no begin marker in the envelope
  kOperatorSignatureMalformed = 2,  // a block that does not follow the format
};

// Reads the envelope's operator signature block. The block runs from the
// begin marker to the first end marker after it; a second begin marker makes
// the envelope malformed (a reader must not have to choose). Inside, lines
// end in "\n" or "\r\n"; blank lines around the content are allowed; the
// first line is the expires line, the second the origins line, the rest the
// base64 signature (at most kOperatorKeyMaxBits / 8 bytes).
int ReadOperatorSignature(const std::string& envelope, OperatorSignature* out);

// "YYYY-MM-DDTHH:MM:SSZ" (years 1970 to 9999, a real calendar date) to
// seconds since the epoch; false for any other text.
bool ParseUtcTime(const std::string& text, int64_t* seconds);
std::string FormatUtcTime(int64_t seconds);

// An origin: "http://" or "https://" (either case), a non-empty host[:port]
// of letters, digits, ".", "-", "_", ":" or "[]" (IPv6), then "/" and a path
// without blanks, control characters, backslashes or "#". The same rule the
// signing tool applies before it signs.
bool IsOriginPrefix(const std::string& text);

// "origins=" + prefixes separated by single blanks (none is allowed). False
// when the line has another form or a prefix fails IsOriginPrefix.
bool ParseOriginsLine(const std::string& line, std::vector<std::string>* origins);

// The module server's prefix as the signature names it: the URL up to and
// including the first "/" after "//", in ASCII lower case. False when the URL
// has no "//" or no "/" after it.
bool ServerUrlPrefix(const std::string& url, std::string* prefix);

// True when `url` lies below `prefix` (an IsOriginPrefix text): scheme, host
// and port compared without regard to letter case, the rest of the prefix a
// leading part of the rest of the URL. A URL holding a backslash, a control
// character or a blank, or whose path (before any "?") holds a dot segment
// ("/../", "/./", also percent-encoded), is never below any prefix: a server
// may resolve those out of the prefix.
bool UrlIsBelowPrefix(const std::string& url, const std::string& prefix);

// The bytes the operator signs:
//   "corvale-setupinfo-1\n" guid "\n" server_prefix "\n" expires_line "\n"
//   origins_line "\n" script
std::string BuildSignedSetupInfoMessage(const std::string& site_guid, const std::string& server_prefix,
                                        const std::string& expires_line, const std::string& origins_line,
                                        const std::string& script);

// The block as the signing tool appends it to an envelope: the two header
// lines, the signature's base64 in lines of 64 characters, the markers, each
// line ended by "\n". Empty when the signature is empty.
std::string FormatOperatorSignatureBlock(const std::string& expires_line, const std::string& origins_line,
                                         const std::string& signature);

// The pinned keys of one site as the registry value holds them: one or more
// base64 DER SubjectPublicKeyInfo texts separated by blanks or commas (two
// while a site moves to a new key). Each decoded key is appended; a piece
// that is not base64 is skipped. Empty text gives no key.
std::vector<std::string> ParsePinnedKeys(const std::string& value);

// Verifies `signature` over `message` with the public key `key_der`
// (DER SubjectPublicKeyInfo): RSA PKCS#1 v1.5 with SHA-256, key size within
// the operator bounds.
typedef bool (*OperatorSignatureVerifier)(const std::string& key_der, const std::string& message,
                                          const std::string& signature);

// What a machine knows about a site before it opens its envelope.
struct SitePins {
  bool pinned = false;            // the machine holds a SiteKeys value for this site GUID
  std::vector<std::string> keys;  // its decoded keys (none usable: nothing verifies)
  bool require_keys = false;      // the machine's RequireSiteKeys policy is 1
};

enum SiteTrustResult {
  kSiteTrustBaseOnly = 0,        // not pinned, no policy: the base format decides alone
  kSiteTrustVerified = 1,        // pinned and the operator signature holds
  kSiteRefusedNotPinned = 2,     // the policy requires a pinned key and there is none
  kSiteRefusedNoSignature = 3,   // pinned, the envelope carries no operator signature
  kSiteRefusedMalformed = 4,     // pinned, the operator signature block is unreadable
  kSiteRefusedBadSignature = 5,  // pinned, no pinned key verifies the signature
  kSiteRefusedExpired = 6,       // pinned, the signature verifies but its time has passed
  kSiteRefusedServerUrl = 7,     // pinned, the server URL has no prefix to sign
};

// The outcome of a site check: the result and, for a pinned site, the URL
// prefixes its pages may name for other servers.
struct SiteTrust {
  int result = kSiteTrustBaseOnly;
  bool pinned = false;                // the site has a pinned key (or the policy asks for one)
  std::string server_prefix;          // the module server's prefix, lower case
  std::vector<std::string> prefixes;  // server prefix + signed origins, once verified
  int64_t expires_at = 0;             // the signed time, when read

  bool Refused() const { return result >= kSiteRefusedNotPinned; }

  // Whether a page-given URL (log, serial or title-image server) may be
  // used. Unpinned sites without the policy: always. Otherwise only below
  // one of `prefixes`: before the envelope verified, the module server's
  // prefix alone; none for a site the policy refuses.
  bool AllowsUrl(const std::string& url) const;
};

// Before the envelope is downloaded: the policy refusal of an unpinned site
// (kSiteRefusedNotPinned), a pinned site whose server URL has no prefix
// (kSiteRefusedServerUrl), or the starting trust (kSiteTrustBaseOnly, with
// `pinned` and the module server's prefix set for a pinned site).
SiteTrust BeginSiteTrust(const SitePins& pins, const std::string& server_url);

// After the base envelope opened: for a pinned site, reads and checks the
// operator signature over `script` and updates `trust` (kSiteTrustVerified
// with the signed origins, or a refusal). `now` is the machine's UTC clock
// in seconds since the epoch. An unpinned site is left as it is.
void CheckOperatorSignature(const std::string& envelope, const std::string& site_guid,
                            const std::string& script, const SitePins& pins, int64_t now,
                            OperatorSignatureVerifier verify, SiteTrust* trust);

// A short English text for debug lines and reports: "no key is pinned for
// this site", "the operator signature is missing", ...
const char* SiteTrustText(int result);

}  // namespace corvale

#endif
