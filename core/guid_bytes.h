// The 16 bytes of a braced GUID text in the order its digits are written,
// which is how the envelope signature binds a script to a site.
#ifndef CORVALE_CORE_GUID_BYTES_H
#define CORVALE_CORE_GUID_BYTES_H

#include <cstddef>
#include <string>

namespace corvale {

const size_t kGuidByteCount = 16;

// A well-formed text is exactly "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with
// hexadecimal digits of either case; its bytes are the digit pairs in written
// order (what the system's CLSIDFromString yields once its first three
// fields are put most significant first). Any other text, the unbraced form
// included, gives 16 zero bytes and false.
bool GuidTextToBytes(const std::string& text, unsigned char bytes[kGuidByteCount]);

}  // namespace corvale

#endif
