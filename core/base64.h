// Base64 with the standard alphabet and "=" padding, as carried by the
// setup-info envelope and its signatures.
#ifndef CORVALE_CORE_BASE64_H
#define CORVALE_CORE_BASE64_H

#include <cstddef>
#include <string>

namespace corvale {

// Encodes without line breaks. 0 ok, 1 empty input, 2 allocation failed;
// on failure the text is empty.
int Base64Encode(const void* data, size_t size, std::string* text);

// Decodes, skipping "\n" and "\r\n" anywhere; a lone "\r", a character
// outside the alphabet, a third "=", a symbol after "=", an incomplete final
// group and an empty result all fail. The bytes land in `bytes` (whose text
// form is zero-terminated as every std::string). 0 ok, 1 malformed input or
// empty result, 2 allocation failed; on failure the bytes are empty.
int Base64Decode(const std::string& text, std::string* bytes);

}  // namespace corvale

#endif
