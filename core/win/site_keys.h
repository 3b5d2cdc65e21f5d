// The machine's side of operator-signed setup info: the keys it pins per
// site and its RequireSiteKeys policy (registry, 32-bit view), the RSA check
// through CryptoAPI, and the UTC clock the expiry is measured by.
#ifndef CORVALE_CORE_WIN_SITE_KEYS_H
#define CORVALE_CORE_WIN_SITE_KEYS_H

#include <cstdint>
#include <string>
#include <vector>

#include "core/operator_signature.h"

namespace corvale {

// HKLM\<kProductKey>\SiteKeys: one REG_SZ value per site GUID.
extern const char kSiteKeysKey[];  // "Software\\Tovarel\\Corvale\\corvale\\SiteKeys"
// HKLM\<kProductKey>, DWORD: 1 refuses every site without a pinned key.
extern const char kProductKey[];         // "Software\\Tovarel\\Corvale\\corvale"
extern const char kRequireSiteKeysValue[];  // "RequireSiteKeys"

// The value that pins a second key for a site while it moves to a new one:
// the site GUID followed by kSecondKeySuffix (".2").
extern const char kSecondKeySuffix[];

// The pins of one site: its SiteKeys values "{GUID}" and "{GUID}.2" (looked
// up without regard to letter case, as registry value names are; each may
// also list keys separated by blanks) and the policy. A site GUID that
// is not a braced GUID is never pinned. A value that exists but is not a
// REG_SZ, or holds no usable key, still counts as pinned: the site is then
// refused rather than opened without a check.
SitePins ReadSitePins(const std::string& site_guid);

// RSA PKCS#1 v1.5 SHA-256 through advapi32/crypt32 (PROV_RSA_AES, so from
// Windows XP SP3 on). `key_der` is a DER SubjectPublicKeyInfo of an RSA key
// of kOperatorKeyMinBits to kOperatorKeyMaxBits; `signature` is most
// significant byte first, as OpenSSL writes it.
bool VerifyWithCryptoApi(const std::string& key_der, const std::string& message, const std::string& signature);

// The machine's clock in seconds since 1970-01-01T00:00:00Z.
int64_t UtcNowSeconds();

// The checks of one envelope opening for a site. Begin before the download;
// Finish after the base envelope opened. Each writes "<prefix>site key check
// failed: <what>" to the debug output when it refuses.
SiteTrust BeginSiteCheck(const std::string& site_guid, const std::string& server_url, const char* debug_prefix,
                         SitePins* pins);
void FinishSiteCheck(const std::string& envelope, const std::string& site_guid, const std::string& script,
                     const SitePins& pins, const char* debug_prefix, SiteTrust* trust);

// The report line a refusal adds to the envelope format report, e.g.
// "\n  * Operator signature : the operator signature has expired
// (2026-01-01T00:00:00Z)"; empty when the site is not refused.
std::string SiteRefusalReportLine(const SiteTrust& trust);

// Writes "<prefix><what> skipped: <url> is outside the site's signed
// origins" when `trust` does not allow `url`; returns whether it does.
bool AllowSiteUrl(const SiteTrust& trust, const std::string& url, const char* what, const char* debug_prefix);

// The library remembers, for the life of the process, the prefixes of each
// site whose envelope verified, so that a later GetSerial can check its
// serial server. A refusal forgets the site.
void RememberSiteTrust(const std::string& site_guid, const SiteTrust& trust);
// The remembered trust of a site that needs a check (pinned, or refused by
// the policy): its verified prefixes while the signature has not expired,
// else none, so that no page-given server is used.
SiteTrust RememberedSiteTrust(const std::string& site_guid);

}  // namespace corvale

#endif
