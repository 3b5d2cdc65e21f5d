// Lower-case hexadecimal text of a digest, the form in which the setup info
// carries a package's SHA-256, and the value of one hexadecimal digit.
#ifndef CORVALE_CORE_HEX_DIGEST_H
#define CORVALE_CORE_HEX_DIGEST_H

#include <cstddef>
#include <string>

namespace corvale {

// Two lower-case hexadecimal digits per byte, in order.
std::string HexDigest(const void* data, size_t size);

// 0 to 15 for '0'-'9', 'a'-'f' and 'A'-'F'; -1 for any other character.
int HexDigitValue(char c);

}  // namespace corvale

#endif
