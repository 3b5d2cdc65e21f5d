/*
 * Reads a site's pinned operator keys from the machine registry, verifies RSA signatures with
 * CryptoAPI, and keeps an in-process memory of verified sites. BeginSiteCheck reads the pins and
 * decides the early trust. FinishSiteCheck then checks the operator signature over the envelope,
 * using VerifyWithCryptoApi and the current UTC time. RememberSiteTrust and RememberedSiteTrust
 * store and fetch verified results keyed by the upper-cased site GUID, and a stored result counts
 * only until its expiry time.
 */
#include "core/win/site_keys.h"

#include <windows.h>
#include <wincrypt.h>

#include <algorithm>
#include <map>
#include <vector>

#include "core/guid_bytes.h"
#include "core/text_util.h"
#include "core/win/registry.h"
#include "core/win/scoped_handles.h"
#include "core/win/wide_text.h"

// Declared by the SDK only for targets newer than XP; PROV_RSA_AES has it
// from XP SP3 on.
#ifndef CALG_SHA_256
#define CALG_SHA_256 (ALG_CLASS_HASH | ALG_TYPE_ANY | 12)
#endif

namespace corvale {

const char kProductKey[] = "Software\\Tovarel\\Corvale\\corvale";
const char kSiteKeysKey[] = "Software\\Tovarel\\Corvale\\corvale\\SiteKeys";
const char kRequireSiteKeysValue[] = "RequireSiteKeys";
// A site may pin a second value, named by its GUID plus this suffix, whose keys are added to those
// of the first.
const char kSecondKeySuffix[] = ".2";

namespace {

// Both the require flag and the pinned keys are read from the 32-bit registry view.
const RegistryView kProductView = 32;
// Two 4096-bit keys in base64 take about 1500 characters; anything far
// larger is not a key list.
const DWORD kMaxPinnedValueBytes = 64 * 1024;

// Owners for CryptoAPI handles and for LocalAlloc memory, each closed with the matching release
// call.
struct CryptProvTraits {
  typedef HCRYPTPROV Type;
  static Type Invalid() { return 0; }
  static void Close(Type value) { CryptReleaseContext(value, 0); }
};
struct CryptKeyTraits {
  typedef HCRYPTKEY Type;
  static Type Invalid() { return 0; }
  static void Close(Type value) { CryptDestroyKey(value); }
};
struct CryptHashTraits {
  typedef HCRYPTHASH Type;
  static Type Invalid() { return 0; }
  static void Close(Type value) { CryptDestroyHash(value); }
};
struct LocalMemoryTraits {
  typedef void* Type;
  static Type Invalid() { return NULL; }
  static void Close(Type value) { LocalFree(value); }
};

// Reads the site's SiteKeys value. False when there is none; true with
// `text` empty when there is one that is not a readable REG_SZ.
bool ReadPinnedValue(const std::string& site_guid, std::string* text) {
  text->clear();
  ScopedRegKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, ToWide(kSiteKeysKey).c_str(), 0, ReadMask(kProductView), key.Receive()) !=
      ERROR_SUCCESS) {
    return false;
  }
  std::wstring name = ToWide(site_guid);
  DWORD type = 0;
  DWORD size = 0;
  LONG rc = RegQueryValueExW(key.Get(), name.c_str(), NULL, &type, NULL, &size);
  // A missing value returns false. Any other problem returns true with empty text, so the site
  // still counts as pinned but has no usable key.
  if (rc == ERROR_FILE_NOT_FOUND) return false;
  if (rc != ERROR_SUCCESS || type != REG_SZ || size > kMaxPinnedValueBytes) return true;
  // Two extra zeroed wide characters keep the text terminated even if the stored string has no
  // terminator.
  std::vector<wchar_t> data(size / sizeof(wchar_t) + 2, L'\0');
  DWORD read = size;
  if (RegQueryValueExW(key.Get(), name.c_str(), NULL, &type, reinterpret_cast<BYTE*>(&data[0]), &read) !=
          ERROR_SUCCESS ||
      type != REG_SZ) {
    return true;
  }
  *text = ToNarrow(std::wstring(&data[0]));
  return true;
}

// Calls into the library come one at a time; the map needs no lock.
std::map<std::string, SiteTrust>& RememberedSites() {
  // A function-local static, built on the first call and kept for the life of the process.
  static std::map<std::string, SiteTrust> sites;
  return sites;
}

void DebugLine(const char* debug_prefix, const std::string& text) {
  OutputDebugStringA((std::string(debug_prefix) + text + "\n").c_str());
}

void ReportRefusal(const SiteTrust& trust, const char* debug_prefix) {
  if (trust.Refused()) DebugLine(debug_prefix, std::string("site key check failed: ") + SiteTrustText(trust.result));
}

}  // namespace

SitePins ReadSitePins(const std::string& site_guid) {
  SitePins pins;
  // Only a stored 1 turns the requirement on; a missing value reads as -1 and leaves it off.
  pins.require_keys = RegReadDword(HKEY_LOCAL_MACHINE, kProductKey, kRequireSiteKeysValue, kProductView) == 1;
  unsigned char bytes[kGuidByteCount];
  // A site id that does not parse as a GUID reads no pinned values, but the require flag is still
  // set.
  if (!GuidTextToBytes(site_guid, bytes)) return pins;
  const std::string names[] = {site_guid, site_guid + kSecondKeySuffix};
  for (const std::string& name : names) {
    std::string value;
    // Either value existing marks the site pinned, even when its text yields no keys.
    if (!ReadPinnedValue(name, &value)) continue;
    pins.pinned = true;
    std::vector<std::string> keys = ParsePinnedKeys(value);
    pins.keys.insert(pins.keys.end(), keys.begin(), keys.end());
  }
  return pins;
}

bool VerifyWithCryptoApi(const std::string& key_der, const std::string& message, const std::string& signature) {
  // Empty inputs and keys longer than 65535 bytes are refused before any CryptoAPI call.
  if (key_der.empty() || signature.empty() || key_der.size() > 0xFFFF) return false;
  ScopedHandle<CryptProvTraits> provider;
  if (!CryptAcquireContextW(provider.Receive(), NULL, NULL, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) return false;

  CERT_PUBLIC_KEY_INFO* info = NULL;
  DWORD info_size = 0;
  if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO,
                           reinterpret_cast<const BYTE*>(key_der.data()), static_cast<DWORD>(key_der.size()),
                           CRYPT_DECODE_ALLOC_FLAG, NULL, &info, &info_size)) {
    return false;
  }
  // Takes the decoded structure so that LocalFree runs on every return below.
  ScopedHandle<LocalMemoryTraits> info_memory;
  *info_memory.Receive() = info;
  // Only keys whose algorithm is RSA are accepted.
  if (info->Algorithm.pszObjId == NULL || std::string(info->Algorithm.pszObjId) != szOID_RSA_RSA) return false;

  ScopedHandle<CryptKeyTraits> key;
  if (!CryptImportPublicKeyInfo(provider.Get(), X509_ASN_ENCODING, info, key.Receive())) return false;
  DWORD bits = 0;
  DWORD bits_size = sizeof(bits);
  if (!CryptGetKeyParam(key.Get(), KP_KEYLEN, reinterpret_cast<BYTE*>(&bits), &bits_size, 0)) return false;
  if (bits < static_cast<DWORD>(kOperatorKeyMinBits) || bits > static_cast<DWORD>(kOperatorKeyMaxBits)) return false;
  // The signature must be exactly as long as the key in bytes: a 2048-bit key needs 256 bytes.
  if (signature.size() != (bits + 7) / 8) return false;

  ScopedHandle<CryptHashTraits> hash;
  if (!CryptCreateHash(provider.Get(), CALG_SHA_256, 0, 0, hash.Receive())) return false;
  // Hashed in pieces: CryptHashData takes a 32-bit length.
  const size_t kPiece = 1 << 20;
  // Example: a 3 MiB message is hashed as three 1 MiB pieces, and an empty message is not fed to
  // the hash at all.
  for (size_t at = 0; at < message.size(); at += kPiece) {
    DWORD piece = static_cast<DWORD>(std::min(kPiece, message.size() - at));
    if (!CryptHashData(hash.Get(), reinterpret_cast<const BYTE*>(message.data() + at), piece, 0)) return false;
  }
  // CryptoAPI takes the signature least significant byte first.
  std::string reversed(signature.rbegin(), signature.rend());
  return CryptVerifySignatureW(hash.Get(), reinterpret_cast<const BYTE*>(reversed.data()),
                               static_cast<DWORD>(reversed.size()), key.Get(), NULL, 0) != FALSE;
}

// Current time in whole seconds since 1970-01-01 UTC.
int64_t UtcNowSeconds() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER ticks;
  ticks.LowPart = now.dwLowDateTime;
  ticks.HighPart = now.dwHighDateTime;
  // 100 ns ticks since 1601-01-01; 11644473600 s lie between 1601 and 1970.
  return static_cast<int64_t>(ticks.QuadPart / 10000000ULL) - 11644473600LL;
}

SiteTrust BeginSiteCheck(const std::string& site_guid, const std::string& server_url, const char* debug_prefix,
                         SitePins* pins) {
  *pins = ReadSitePins(site_guid);
  SiteTrust trust = BeginSiteTrust(*pins, server_url);
  ReportRefusal(trust, debug_prefix);
  return trust;
}

void FinishSiteCheck(const std::string& envelope, const std::string& site_guid, const std::string& script,
                     const SitePins& pins, const char* debug_prefix, SiteTrust* trust) {
  CheckOperatorSignature(envelope, site_guid, script, pins, UtcNowSeconds(), VerifyWithCryptoApi, trust);
  ReportRefusal(*trust, debug_prefix);
}

std::string SiteRefusalReportLine(const SiteTrust& trust) {
  if (!trust.Refused()) return std::string();
  std::string line = std::string("\n  * Operator signature : ") + SiteTrustText(trust.result);
  // An expired refusal also shows the expiry time that was passed.
  if (trust.result == kSiteRefusedExpired) line += " (" + FormatUtcTime(trust.expires_at) + ")";
  return line;
}

bool AllowSiteUrl(const SiteTrust& trust, const std::string& url, const char* what, const char* debug_prefix) {
  // A URL outside the signed origins is logged to the debugger and refused.
  if (trust.AllowsUrl(url)) return true;
  DebugLine(debug_prefix, std::string(what) + " skipped: " + url + " is outside the site's signed origins");
  return false;
}

void RememberSiteTrust(const std::string& site_guid, const SiteTrust& trust) {
  std::string name = ToUpperText(site_guid);
  // Only verified trust is kept. Any other result removes the earlier entry, so a refused fetch
  // cancels a previous verification.
  if (trust.result == kSiteTrustVerified) {
    RememberedSites()[name] = trust;
  } else {
    RememberedSites().erase(name);
  }
}

SiteTrust RememberedSiteTrust(const std::string& site_guid) {
  SiteTrust trust;
  // The default is pinned with no signature, a refusal, returned when the site is unknown or its
  // stored trust has expired.
  trust.pinned = true;
  trust.result = kSiteRefusedNoSignature;
  std::map<std::string, SiteTrust>::const_iterator found = RememberedSites().find(ToUpperText(site_guid));
  // A stored entry stops counting once the current time reaches its expires_at.
  if (found != RememberedSites().end() && UtcNowSeconds() < found->second.expires_at) trust = found->second;
  return trust;
}

}  // namespace corvale
