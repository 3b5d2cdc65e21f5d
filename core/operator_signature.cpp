/*
 * Reads and checks the operator signature block in a site's envelope, and decides which URL
 * prefixes a pinned site may fetch from. BeginSiteTrust starts from the site's pins and its module
 * server URL. CheckOperatorSignature then reads the block and rebuilds the signed message, which
 * binds the tag, the site GUID, the server prefix, the expiry and origins lines, and the script.
 * It tries each pinned key, tests the expiry and adds the signed origins. AllowsUrl then tests
 * each URL against the resulting prefixes. FormatOperatorSignatureBlock writes the same layout
 * that ReadOperatorSignature parses.
 */
#include "core/operator_signature.h"

#include <cstdio>
#include <new>

#include "core/base64.h"
#include "core/text_util.h"

namespace corvale {

const char kOperatorSignatureBeginMarker[] = "-----BEGIN OPERATOR SIGNATURE-----";
const char kOperatorSignatureEndMarker[] = "-----END OPERATOR SIGNATURE-----";
const char kSignedSetupInfoTag[] = "corvale-setupinfo-1";
const char kExpiresPrefix[] = "expires=";
const char kOriginsPrefix[] = "origins=";

namespace {

const size_t kSignatureLineLength = 64;
// The decoded signature may be at most one byte for every eight bits of kOperatorKeyMaxBits.
const size_t kMaxSignatureBytes = kOperatorKeyMaxBits / 8;

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Splits at "\n", dropping a "\r" that ends a line. A lone "\r" elsewhere
// stays in the line (and then fails whatever check reads it).
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type at = 0;
  // Using <= lets a text that ends in "\n" yield a final empty line, and an empty text yield one
  // empty line. Example: "a\r\nb\n" gives "a", "b", "".
  while (at <= text.size()) {
    std::string::size_type end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line[line.size() - 1] == '\r') line.erase(line.size() - 1);
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

// The caller must keep at..at+count inside the text; ParseUtcTime checks the length first. At most
// four digits are read, so the int cannot overflow.
bool ReadDigits(const std::string& text, size_t at, size_t count, int* value) {
  int result = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    result = result * 10 + (text[i] - '0');
  }
  *value = result;
  return true;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month must be 1 to 12 to index the table; ParseUtcTime tests that range before calling this.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's method).
int64_t DaysFromCivil(int64_t year, int month, int day) {
  // Years are counted from March, so a leap day falls at the end of its year. Worked example,
  // 1970-01-01: year 1969, era 4, yoe 369, doy 306, doe 135080, and 4*146097 + 135080 - 719468 =
  // 0.
  year -= month <= 2;
  const int64_t era = year / 400;
  const int64_t yoe = year - era * 400;
  const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

bool IsHostCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
         c == '_' || c == ':' || c == '[' || c == ']';
}

bool IsPathCharacter(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u > 0x20 && u != 0x7f && c != '\\' && c != '#';
}

// Length of "http://" or "https://" at the start (either case), else 0.
size_t SchemeLength(const std::string& text) {
  if (text.size() >= 7 && EqualsNoCase(text.substr(0, 7), "http://")) return 7;
  if (text.size() >= 8 && EqualsNoCase(text.substr(0, 8), "https://")) return 8;
  return 0;
}

// A path that a server could resolve above where it seems to start.
bool HasDotSegment(const std::string& path) {
  // Lower-casing first lets the replacements also catch "%2E". The appended "/" makes a trailing
  // ".." or "." count, so "/a/%2E%2E" becomes "/a/../" and is found.
  std::string decoded = ReplaceAll(ToLowerText(path), "%2e", ".");
  decoded = ReplaceAll(decoded, "%2f", "/");
  decoded = ReplaceAll(decoded, "%5c", "/");
  decoded.push_back('/');
  return decoded.find("/../") != std::string::npos || decoded.find("/./") != std::string::npos;
}

}  // namespace

// On every return *out is either empty or fully read. The layout is the begin marker, an expires=
// line, an origins= line, one or more base64 lines, then the end marker.
int ReadOperatorSignature(const std::string& envelope, OperatorSignature* out) {
  *out = OperatorSignature();
  try {
    std::string::size_type begin = envelope.find(kOperatorSignatureBeginMarker);
    if (begin == std::string::npos) return kOperatorSignatureAbsent;
    std::string::size_type start = begin + std::char_traits<char>::length(kOperatorSignatureBeginMarker);
    // A second begin marker anywhere after the first is refused, so exactly one block can be
    // accepted.
    if (envelope.find(kOperatorSignatureBeginMarker, start) != std::string::npos) {
      return kOperatorSignatureMalformed;
    }
    std::string::size_type end = envelope.find(kOperatorSignatureEndMarker, start);
    if (end == std::string::npos) return kOperatorSignatureMalformed;

    std::vector<std::string> lines = SplitLines(envelope.substr(start, end - start));
    // The marker lines' own line breaks leave blank lines at both ends.
    size_t first = 0;
    while (first < lines.size() && lines[first].empty()) ++first;
    size_t last = lines.size();
    while (last > first && lines[last - 1].empty()) --last;
    // At least three lines are needed: the expires line, the origins line and one line of
    // signature text.
    if (last - first < 3) return kOperatorSignatureMalformed;

    OperatorSignature read;
    read.expires_line = lines[first];
    read.origins_line = lines[first + 1];
    if (!StartsWith(read.expires_line, kExpiresPrefix)) return kOperatorSignatureMalformed;
    if (!ParseUtcTime(read.expires_line.substr(std::char_traits<char>::length(kExpiresPrefix)),
                      &read.expires_at)) {
      return kOperatorSignatureMalformed;
    }
    if (!ParseOriginsLine(read.origins_line, &read.origins)) return kOperatorSignatureMalformed;

    std::string encoded;
    for (size_t i = first + 2; i < last; ++i) {
      // A blank line inside the base64 text is refused, not skipped.
      if (lines[i].empty()) return kOperatorSignatureMalformed;
      encoded += lines[i];
    }
    if (Base64Decode(encoded, &read.signature) != 0) return kOperatorSignatureMalformed;
    // An over-long signature is refused here, before any key is tried.
    if (read.signature.size() > kMaxSignatureBytes) return kOperatorSignatureMalformed;
    *out = read;
  } catch (const std::bad_alloc&) {
    *out = OperatorSignature();
    return kOperatorSignatureMalformed;
  }
  return kOperatorSignatureRead;
}

// Accepts the strict form only: exactly 20 characters, with no fraction and no offset. Example:
// "1970-01-02T00:00:01Z" gives 86401.
bool ParseUtcTime(const std::string& text, int64_t* seconds) {
  // 0123456789012345678 9
  // YYYY-MM-DDTHH:MM:SSZ
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z') {
    return false;
  }
  int year, month, day, hour, minute, second;
  if (!ReadDigits(text, 0, 4, &year) || !ReadDigits(text, 5, 2, &month) || !ReadDigits(text, 8, 2, &day) ||
      !ReadDigits(text, 11, 2, &hour) || !ReadDigits(text, 14, 2, &minute) || !ReadDigits(text, 17, 2, &second)) {
    return false;
  }
  // The || short-circuits, so month is range-checked before DaysInMonth indexes its table. Years
  // before 1970 are refused, so the result is never negative; a second of 60 is refused too.
  if (year < 1970 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
      minute > 59 || second > 59) {
    return false;
  }
  *seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  return true;
}

// Inverts ParseUtcTime. A negative input prints as the epoch, and anything past year 9999 prints
// as the last second of 9999, keeping four year digits. Example: 86401 gives days 1, rest 1, and
// "1970-01-02T00:00:01Z".
std::string FormatUtcTime(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // Inverse of DaysFromCivil.
  int64_t z = days + 719468;
  const int64_t era = z / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t year = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  // mp counts months from March as 0, so 10 and 11 are January and February of the next civil
  // year; year += month <= 2 adds that year.
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  year += month <= 2;
  if (year > 9999) return "9999-12-31T23:59:59Z";
  char text[64];
  std::snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d:%02d:%02dZ", static_cast<int>(year), static_cast<int>(month),
                static_cast<int>(day), static_cast<int>(rest / 3600), static_cast<int>(rest % 3600 / 60),
                static_cast<int>(rest % 60));
  return text;
}

bool IsOriginPrefix(const std::string& text) {
  size_t scheme = SchemeLength(text);
  if (scheme == 0) return false;
  std::string::size_type slash = text.find('/', scheme);
  if (slash == std::string::npos || slash == scheme) return false;
  for (size_t i = scheme; i < slash; ++i) {
    if (!IsHostCharacter(text[i])) return false;
  }
  for (size_t i = slash; i < text.size(); ++i) {
    if (!IsPathCharacter(text[i])) return false;
  }
  return !HasDotSegment(text.substr(slash));
}

bool ParseOriginsLine(const std::string& line, std::vector<std::string>* origins) {
  origins->clear();
  if (!StartsWith(line, kOriginsPrefix)) return false;
  std::string list = line.substr(std::char_traits<char>::length(kOriginsPrefix));
  // An empty list is valid, and the line then adds no origins.
  if (list.empty()) return true;
  std::vector<std::string> pieces = SplitText(list, " ");
  for (size_t i = 0; i < pieces.size(); ++i) {
    // All or nothing: one bad entry clears the list and fails the whole line.
    if (!IsOriginPrefix(pieces[i])) {
      origins->clear();
      return false;
    }
  }
  *origins = pieces;
  return true;
}

bool ServerUrlPrefix(const std::string& url, std::string* prefix) {
  prefix->clear();
  std::string::size_type scheme_end = url.find("//");
  if (scheme_end == std::string::npos) return false;
  std::string::size_type slash = url.find('/', scheme_end + 2);
  if (slash == std::string::npos) return false;
  *prefix = ToLowerText(url.substr(0, slash + 1));
  return true;
}

bool UrlIsBelowPrefix(const std::string& url, const std::string& prefix) {
  // The prefix is checked again here, so a prefix that fails IsOriginPrefix matches no URL.
  if (!IsOriginPrefix(prefix)) return false;
  std::string url_head;
  std::string prefix_head;
  if (!ServerUrlPrefix(url, &url_head) || !ServerUrlPrefix(prefix, &prefix_head)) return false;
  if (url_head != prefix_head) return false;
  // Lower-casing keeps the length, so url_head.size() - 1 is where the path's first slash sits in
  // the original url. Only scheme and host were compared without case; the path comparison below
  // is exact.
  std::string url_path = url.substr(url_head.size() - 1);
  for (size_t i = 0; i < url_path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(url_path[i]);
    if (c <= 0x20 || c == 0x7f || c == '\\') return false;
  }
  // The query (percent-encoded values such as a user agent "Mozilla/5.0")
  // names no folder.
  if (HasDotSegment(url_path.substr(0, url_path.find('?')))) return false;
  std::string prefix_path = prefix.substr(prefix_head.size() - 1);
  return url_path.compare(0, prefix_path.size(), prefix_path) == 0;
}

std::string BuildSignedSetupInfoMessage(const std::string& site_guid, const std::string& server_prefix,
                                        const std::string& expires_line, const std::string& origins_line,
                                        const std::string& script) {
  std::string message;
  message.reserve(std::char_traits<char>::length(kSignedSetupInfoTag) + site_guid.size() + server_prefix.size() +
                  expires_line.size() + origins_line.size() + script.size() + 5);
  // Each field but the script ends in "\n", and these five newlines are the + 5 reserved above.
  // The script comes last and needs no end marker.
  message.append(kSignedSetupInfoTag).append("\n");
  message.append(site_guid).append("\n");
  message.append(server_prefix).append("\n");
  message.append(expires_line).append("\n");
  message.append(origins_line).append("\n");
  message.append(script);
  return message;
}

std::string FormatOperatorSignatureBlock(const std::string& expires_line, const std::string& origins_line,
                                         const std::string& signature) {
  std::string encoded;
  // A base64 encoding failure gives an empty block.
  if (Base64Encode(signature.data(), signature.size(), &encoded) != 0) return std::string();
  std::string block;
  block.append(kOperatorSignatureBeginMarker).append("\n");
  block.append(expires_line).append("\n");
  block.append(origins_line).append("\n");
  // Wraps the base64 text at 64 characters a line; ReadOperatorSignature joins the lines back
  // together.
  for (size_t at = 0; at < encoded.size(); at += kSignatureLineLength) {
    block.append(encoded, at, kSignatureLineLength).append("\n");
  }
  block.append(kOperatorSignatureEndMarker).append("\n");
  return block;
}

std::vector<std::string> ParsePinnedKeys(const std::string& value) {
  std::vector<std::string> keys;
  std::string piece;
  // The loop runs one past the end with a space as a sentinel, so the last piece is flushed like
  // the others.
  for (size_t i = 0; i <= value.size(); ++i) {
    char c = i < value.size() ? value[i] : ' ';
    if (c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n') {
      std::string key;
      // Empty pieces from adjacent separators, and pieces that fail to decode, are dropped without
      // any error.
      if (!piece.empty() && Base64Decode(piece, &key) == 0) keys.push_back(key);
      piece.clear();
    } else {
      piece.push_back(c);
    }
  }
  return keys;
}

bool SiteTrust::AllowsUrl(const std::string& url) const {
  // An unpinned trust allows every URL; a pinned one allows only URLs below one of its prefixes.
  if (!pinned) return true;
  for (size_t i = 0; i < prefixes.size(); ++i) {
    if (UrlIsBelowPrefix(url, prefixes[i])) return true;
  }
  return false;
}

SiteTrust BeginSiteTrust(const SitePins& pins, const std::string& server_url) {
  SiteTrust trust;
  // When the site is neither pinned nor key-required, the trust is returned exactly as
  // constructed, unpinned.
  if (!pins.pinned && !pins.require_keys) return trust;
  trust.pinned = true;
  // The module server's own prefix is the first allowed prefix; when it cannot be derived, the
  // site is refused.
  if (ServerUrlPrefix(server_url, &trust.server_prefix) && IsOriginPrefix(trust.server_prefix)) {
    trust.prefixes.push_back(trust.server_prefix);
  } else {
    trust.server_prefix.clear();
    trust.result = kSiteRefusedServerUrl;
  }
  if (!pins.pinned) {
    // Nothing of a site the machine does not know is used, not even its
    // module server for the refusal's own setup log.
    trust.result = kSiteRefusedNotPinned;
    trust.prefixes.clear();
  }
  return trust;
}

void CheckOperatorSignature(const std::string& envelope, const std::string& site_guid,
                            const std::string& script, const SitePins& pins, int64_t now,
                            OperatorSignatureVerifier verify, SiteTrust* trust) {
  // Only pinned trusts that no earlier step refused are checked any further.
  if (!trust->pinned || trust->Refused()) return;
  OperatorSignature signature;
  int read = ReadOperatorSignature(envelope, &signature);
  if (read == kOperatorSignatureAbsent) {
    trust->result = kSiteRefusedNoSignature;
    return;
  }
  if (read != kOperatorSignatureRead) {
    trust->result = kSiteRefusedMalformed;
    return;
  }
  std::string message;
  try {
    // The message is rebuilt from this site's GUID and server prefix, so a block signed for
    // another site or server does not verify here.
    message = BuildSignedSetupInfoMessage(site_guid, trust->server_prefix, signature.expires_line,
                                          signature.origins_line, script);
  } catch (const std::bad_alloc&) {
    trust->result = kSiteRefusedBadSignature;
    return;
  }
  bool verified = false;
  // The pinned keys are tried in order until one verifies. With no keys, verified stays false and
  // the site is refused.
  for (size_t i = 0; i < pins.keys.size() && !verified; ++i) {
    verified = verify(pins.keys[i], message, signature.signature);
  }
  if (!verified) {
    trust->result = kSiteRefusedBadSignature;
    return;
  }
  // The expiry is used only after the signature verifies, and it is recorded before the expiry
  // test, so an expired signature still sets it.
  trust->expires_at = signature.expires_at;
  // A now equal to the expiry counts as expired.
  if (now >= signature.expires_at) {
    trust->result = kSiteRefusedExpired;
    return;
  }
  // The signed origins are added after the server prefix, and AllowsUrl accepts a URL below any of
  // them.
  trust->prefixes.insert(trust->prefixes.end(), signature.origins.begin(), signature.origins.end());
  trust->result = kSiteTrustVerified;
}

// Gives the text for each result code; any other code gives "unknown".
const char* SiteTrustText(int result) {
  switch (result) {
    case kSiteTrustBaseOnly: return "no key is pinned for this site";
    case kSiteTrustVerified: return "the operator signature verifies";
    case kSiteRefusedNotPinned: return "no key is pinned for this site and RequireSiteKeys is 1";
    case kSiteRefusedNoSignature: return "the operator signature is missing";
    case kSiteRefusedMalformed: return "the operator signature block is malformed";
    case kSiteRefusedBadSignature: return "the operator signature does not verify with a pinned key";
    case kSiteRefusedExpired: return "the operator signature has expired";
    case kSiteRefusedServerUrl: return "the module server URL has no prefix to check";
    default: return "unknown";
  }
}

}  // namespace corvale
