// The machine serial's text rules: a serial is 17 characters with "-" at
// index 8. Candidates from the registry or a server are trimmed first.
#ifndef CORVALE_CORE_SERIAL_H
#define CORVALE_CORE_SERIAL_H

#include <string>

namespace corvale {

const size_t kSerialLength = 17;

bool IsValidSerial(const std::string& serial);

// Removes leading and trailing blanks, tabs, vertical tabs, carriage returns
// and line feeds.
std::string TrimSerialCandidate(const std::string& candidate);

// The adapter-derived serial of a six-byte hardware address a0..a5:
// a4 a3 a5 (a3+a4+a5) "-" a1 a0 a2 (a0+a1+a2), each as two lowercase hex
// digits, sums modulo 256.
std::string FormatAdapterSerial(const unsigned char address[6]);

// The adapter part of serials made from now on: the first six bytes of the
// SHA-256 of the hardware address followed by kAdapterSerialText, in the
// shape of FormatAdapterSerial (17 characters, a sum byte in each half).
// Unlike a permutation of the address, it cannot be read back into the
// address, which a page would otherwise learn through GetSerial.
std::string DeriveAdapterSerial(const unsigned char address[6]);
extern const char kAdapterSerialText[];

// The last-resort serial from four pseudo-random draws (0..32767): their
// decimal texts in reverse order of drawing, topped up with
// "1234567890123456" when shorter than 16 characters, cut as 8 "-" 8.
std::string MakeFallbackSerial(const int draws[4]);

}  // namespace corvale

#endif
