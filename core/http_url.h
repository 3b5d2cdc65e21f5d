// Splitting a server URL into the pieces WinInet wants, and joining a server
// base URL with a path taken from a document or a parameter.
#ifndef CORVALE_CORE_HTTP_URL_H
#define CORVALE_CORE_HTTP_URL_H

#include <cstdint>
#include <string>

namespace corvale {

enum HttpScheme {
  kSchemeUnknown = 0,
  kSchemeHttp = 1,
  kSchemeHttps = 2,
};

struct HttpUrl {
  int scheme = kSchemeUnknown;
  uint32_t port = 0;    // 0 when the URL names a port that is not a number
  std::string host;
  std::string path;     // object path with its query; empty when the URL has none
};

// Returns the scheme code (kSchemeUnknown when the text is not an http or
// https URL we can use) and fills `url`. On failure every field is cleared, so
// a caller that goes on anyway connects to nothing rather than to half a URL.
int ParseHttpUrl(const std::string& text, HttpUrl* url);

// True when both are http(s) URLs of the same server: the same scheme, the
// same port and the same host (letters compared without case). The module
// server's own requests are told apart from any other server's this way.
bool IsSameServer(const std::string& url, const std::string& server);

// True when the text holds no byte below 0x20 and no 0x7F. A URL built from a
// page's or a server's values must pass it before it is sent: a CR LF in it
// would reach the server as a header line of its own.
bool IsFreeOfControlBytes(const std::string& text);

// The bytes of `value` with every byte outside ASCII letters, digits and
// ".-_" percent-encoded (upper-case hex), for a value that becomes one
// segment of a URL path: "/", "?" or "#" in it cannot change the request.
std::string EncodePathSegment(const std::string& value);

// base + path with exactly one "/" between them. A path that is itself a URL
// (begins with "http" in any case) replaces the base when `allow_absolute`,
// and gives an empty text otherwise, so a document cannot send us to another
// server when the caller forbids it.
std::string JoinServerUrl(const std::string& base, const std::string& path, bool allow_absolute);

// The URL a redirect's Location leads to from `base`: an absolute URL as it
// is, "//host/..." with the base's scheme, "/path" on the base's server, and
// anything else beside the base's path (its last segment replaced).
std::string ResolveLocation(const HttpUrl& base, const std::string& location);

}  // namespace corvale

#endif
