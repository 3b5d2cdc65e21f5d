#include "core/http_url.h"

#include <vector>

#include "core/text_util.h"

namespace corvale {

namespace {

const uint32_t kMaxPort = 65535;

// The port piece keeps the classic atoi reading ("8080x" is 8080, "x" is 0),
// but a number that cannot be a TCP port is refused: WinInet takes a 16-bit
// port and would quietly connect somewhere else (AtoiText saturates, so
// overlong digit runs land here too).
bool ReadPort(const std::string& piece, uint32_t* port) {
  int value = AtoiText(piece);
  if (value < 0 || static_cast<uint32_t>(value) > kMaxPort) return false;
  *port = static_cast<uint32_t>(value);
  return true;
}

int ParseParts(const std::string& text, HttpUrl* url) {
  std::vector<std::string> halves = SplitText(text, "://");
  if (halves.size() != 2) return kSchemeUnknown;

  std::string scheme_name = ToUpperText(halves[0]);
  int scheme = kSchemeUnknown;
  if (scheme_name == "HTTP") {
    scheme = kSchemeHttp;
  } else if (scheme_name == "HTTPS") {
    scheme = kSchemeHttps;
  } else {
    return kSchemeUnknown;
  }

  std::vector<std::string> pieces = SplitText(halves[1], "/");
  if (pieces.empty()) return kSchemeUnknown;
  std::vector<std::string> authority = SplitText(pieces[0], ":");
  if (authority.empty() || authority.size() > 2) return kSchemeUnknown;
  if (authority.size() == 1) {
    url->port = scheme == kSchemeHttps ? 443 : 80;
  } else if (!ReadPort(authority[1], &url->port)) {
    return kSchemeUnknown;
  }

  if (authority[0].empty()) return kSchemeUnknown;
  url->host = authority[0];
  for (size_t i = 1; i < pieces.size(); ++i) {
    url->path += "/";
    url->path += pieces[i];
  }
  return scheme;
}

}  // namespace

int ParseHttpUrl(const std::string& text, HttpUrl* url) {
  if (url == nullptr) return kSchemeUnknown;
  *url = HttpUrl();
  url->scheme = ParseParts(text, url);
  if (url->scheme == kSchemeUnknown) *url = HttpUrl();
  return url->scheme;
}

std::string JoinServerUrl(const std::string& base, const std::string& path, bool allow_absolute) {
  if (path.size() >= 4 && ToUpperText(path.substr(0, 4)) == "HTTP") {
    return allow_absolute ? path : std::string();
  }
  bool base_slash = !base.empty() && base[base.size() - 1] == '/';
  bool path_slash = !path.empty() && path[0] == '/';
  if (base_slash && path_slash) return base + path.substr(1);
  if (!base_slash && !path_slash) return base + "/" + path;
  return base + path;
}

std::string ResolveLocation(const HttpUrl& base, const std::string& location) {
  std::string lower = ToLowerText(location.substr(0, 8));
  if (lower.compare(0, 7, "http://") == 0 || lower.compare(0, 8, "https://") == 0) return location;
  const std::string scheme = base.scheme == kSchemeHttps ? "https:" : "http:";
  if (location.compare(0, 2, "//") == 0) return scheme + location;
  std::string origin = scheme + "//" + base.host + ":" + std::to_string(base.port);
  if (!location.empty() && location[0] == '/') return origin + location;
  std::string directory = base.path.substr(0, base.path.find('?'));
  std::string::size_type slash = directory.rfind('/');
  directory = slash == std::string::npos ? "/" : directory.substr(0, slash + 1);
  return origin + directory + location;
}

}  // namespace corvale
