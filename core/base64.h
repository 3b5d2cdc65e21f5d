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

// How a decode treats line breaks: as Base64Decode does ("\n" and "\r\n"
// skipped, a lone "\r" fails), or as a text from which every "\r" and "\n"
// was removed beforehand (the envelope's blocks).
enum Base64LineBreaks { kBase64SkipLineBreaks, kBase64IgnoreEveryLineBreak };

// The most bytes `size` characters decode into.
inline size_t Base64DecodedSizeLimit(size_t size) { return size / 4 * 3; }

// Decodes `size` characters into `out`, which has room for
// Base64DecodedSizeLimit(size) bytes, with Base64Decode's rules otherwise.
// 0 ok with the byte count in `written`; 1 malformed input or empty result
// (what was written to `out` then means nothing).
int Base64DecodeInto(const char* text, size_t size, Base64LineBreaks line_breaks, unsigned char* out,
                     size_t* written);

}  // namespace corvale

#endif
