// Percent-decoding of the install manager's parameter string.
#ifndef CORVALE_ADMIN_PERCENT_DECODE_H
#define CORVALE_ADMIN_PERCENT_DECODE_H

#include <string>

namespace corvale {

// "%" and two hexadecimal digits (either case) become that byte; a "%"
// without two hexadecimal digits after it stays as it is, and so does "+"
// (the library encodes blanks as %20, never as "+"). 0 ok, 1 allocation
// failed.
int PercentDecode(const std::string& text, std::string* decoded);

}  // namespace corvale

#endif
