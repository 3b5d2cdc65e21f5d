/*
 * Shapes and checks machine serial texts: a format test, trimming, the adapter-based forms and a
 * fallback built from random draws.
 */
#include "core/serial.h"

#include <cstdio>

#include "core/secure_wipe.h"
#include "core/sha256.h"

namespace corvale {

bool IsValidSerial(const std::string& serial) {
  // Only the length and the dash are checked; the other characters may be anything.
  return serial.size() == kSerialLength && serial[8] == '-';
}

std::string TrimSerialCandidate(const std::string& candidate) {
  static const char kTrimmed[] = " \t\v\r\n";
  std::string::size_type first = candidate.find_first_not_of(kTrimmed);
  if (first == std::string::npos) return std::string();
  std::string::size_type last = candidate.find_last_not_of(kTrimmed);
  return candidate.substr(first, last - first + 1);
}

std::string FormatAdapterSerial(const unsigned char address[6]) {
  char text[32] = {0};
  std::snprintf(text, sizeof(text), "%02x%02x%02x%02x-%02x%02x%02x%02x", address[4], address[3], address[5],
                (address[3] + address[4] + address[5]) % 256, address[1], address[0], address[2],
                (address[0] + address[1] + address[2]) % 256);
  return text;
}

const char kAdapterSerialText[] = "Corvale adapter serial";

std::string DeriveAdapterSerial(const unsigned char address[6]) {
  std::string input(reinterpret_cast<const char*>(address), 6);
  input += kAdapterSerialText;
  Sha256Context hash;
  hash.Update(input.data(), input.size());
  unsigned char digest[kSha256DigestSize];
  hash.Finish(digest);
  // FormatAdapterSerial reads only the first six digest bytes. The digest is wiped because it
  // comes from the hardware address.
  std::string serial = FormatAdapterSerial(digest);
  SecureWipe(digest, sizeof(digest));
  return serial;
}

std::string MakeFallbackSerial(const int draws[4]) {
  std::string digits;
  for (int i = 3; i >= 0; --i) {
    char number[16] = {0};
    std::snprintf(number, sizeof(number), "%d", draws[i]);
    digits += number;
  }
  // Every draw gives at least one digit, so after the top-up there are at least 16 characters.
  // Example: draws 5, 17, 300, 2 join as "2300175", are topped up, and give "23001751-23456789".
  if (digits.size() < 16) digits += "1234567890123456";
  return digits.substr(0, 8) + "-" + digits.substr(8, 8);
}

}  // namespace corvale
