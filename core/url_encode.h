// Percent-encoding of the install manager's parameter values and of the
// setup-log query: only ASCII letters and digits pass unchanged.
#ifndef CORVALE_CORE_URL_ENCODE_H
#define CORVALE_CORE_URL_ENCODE_H

#include <cstddef>
#include <string>

namespace corvale {

// Every byte other than 0-9, A-Z, a-z becomes "%" and two upper-case
// hexadecimal digits ("-", ".", "_", "~" included). 0 ok (an empty input
// gives an empty text), 1 allocation failed.
int UrlEncode(const void* data, size_t size, std::string* text);

}  // namespace corvale

#endif
