// Lower-case hexadecimal text of a digest, the form in which the setup info
// carries a package's SHA-256.
#ifndef CORVALE_CORE_HEX_DIGEST_H
#define CORVALE_CORE_HEX_DIGEST_H

#include <cstddef>
#include <string>

namespace corvale {

// Two lower-case hexadecimal digits per byte, in order.
std::string HexDigest(const void* data, size_t size);

}  // namespace corvale

#endif
