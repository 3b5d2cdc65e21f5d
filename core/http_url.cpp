#include "core/http_url.h"

#include <cctype>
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
  // The scheme ends at the first "://"; another one further on belongs to
  // the path or the query ("http://h/go?to=http://x").
  std::string::size_type separator = text.find("://");
  if (separator == std::string::npos) return kSchemeUnknown;

  std::string scheme_name = ToUpperText(text.substr(0, separator));
  int scheme = kSchemeUnknown;
  if (scheme_name == "HTTP") {
    scheme = kSchemeHttp;
  } else if (scheme_name == "HTTPS") {
    scheme = kSchemeHttps;
  } else {
    return kSchemeUnknown;
  }

  // The authority runs to the first "/", "?" or "#"; a fragment is the
  // client's own and never goes to the server.
  std::string rest = text.substr(separator + 3);
  rest = rest.substr(0, rest.find('#'));
  std::string::size_type authority_end = rest.find_first_of("/?");
  std::vector<std::string> authority = SplitText(rest.substr(0, authority_end), ":");
  if (authority.empty() || authority.size() > 2) return kSchemeUnknown;
  if (authority.size() == 1) {
    url->port = scheme == kSchemeHttps ? 443 : 80;
  } else if (!ReadPort(authority[1], &url->port)) {
    return kSchemeUnknown;
  }

  // No host, no server to ask ("http://:8080/x" is refused, not sent to an
  // empty host name).
  if (authority[0].empty()) return kSchemeUnknown;
  url->host = authority[0];
  if (authority_end != std::string::npos) {
    url->path = rest.substr(authority_end);
    if (url->path[0] == '?') url->path.insert(0, "/");
  }
  return scheme;
}

// RFC 3986 5.2.4: removes "." and ".." segments from an absolute path.
std::string RemoveDotSegments(std::string input) {
  std::string output;
  while (!input.empty()) {
    if (input.compare(0, 3, "../") == 0) {
      input.erase(0, 3);
    } else if (input.compare(0, 2, "./") == 0) {
      input.erase(0, 2);
    } else if (input.compare(0, 3, "/./") == 0) {
      input.erase(0, 2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.compare(0, 4, "/../") == 0 || input == "/..") {
      input = input.size() == 3 ? std::string("/") : input.substr(3);
      std::string::size_type last = output.rfind('/');
      output.erase(last == std::string::npos ? 0 : last);
    } else if (input == "." || input == "..") {
      input.clear();
    } else {
      std::string::size_type next = input.find('/', 1);
      output += input.substr(0, next);
      input.erase(0, next == std::string::npos ? input.size() : next);
    }
  }
  return output;
}

// A reference that begins with a scheme name and ":" is absolute.
bool HasScheme(const std::string& reference) {
  std::string::size_type colon = reference.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  if (!std::isalpha(static_cast<unsigned char>(reference[0]))) return false;
  for (std::string::size_type i = 1; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(reference[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace

bool IsSameServer(const std::string& url, const std::string& server) {
  HttpUrl a;
  HttpUrl b;
  if (ParseHttpUrl(url, &a) == kSchemeUnknown || ParseHttpUrl(server, &b) == kSchemeUnknown) return false;
  return a.scheme == b.scheme && a.port == b.port && ToUpperText(a.host) == ToUpperText(b.host);
}

bool IsFreeOfControlBytes(const std::string& text) {
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

std::string EncodePathSegment(const std::string& value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (char c : value) {
    unsigned char byte = static_cast<unsigned char>(c);
    bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                 byte == '.' || byte == '-' || byte == '_';
    if (plain) {
      text += c;
    } else {
      text += '%';
      text += kHex[byte >> 4];
      text += kHex[byte & 0x0F];
    }
  }
  return text;
}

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
  // The fragment is never sent, so it is not kept either.
  const std::string reference = location.substr(0, location.find('#'));
  if (HasScheme(reference)) return reference;
  const std::string scheme = base.scheme == kSchemeHttps ? "https:" : "http:";
  if (reference.compare(0, 2, "//") == 0) {
    std::string::size_type path_start = reference.find_first_of("/?", 2);
    if (path_start == std::string::npos || reference[path_start] == '?') return scheme + reference;
    std::string::size_type query = reference.find('?', path_start);
    std::string path = reference.substr(path_start, query == std::string::npos ? std::string::npos : query - path_start);
    return scheme + reference.substr(0, path_start) + RemoveDotSegments(path) +
           (query == std::string::npos ? std::string() : reference.substr(query));
  }

  const uint32_t default_port = base.scheme == kSchemeHttps ? 443 : 80;
  std::string origin = scheme + "//" + base.host;
  if (base.port != default_port) origin += ":" + std::to_string(base.port);
  std::string::size_type base_query = base.path.find('?');
  const std::string base_path = base.path.substr(0, base_query);

  std::string::size_type query_at = reference.find('?');
  const std::string path = reference.substr(0, query_at);
  const std::string query = query_at == std::string::npos ? std::string() : reference.substr(query_at);
  if (path.empty()) {
    // "" keeps the base's query too; "?y" replaces it.
    if (query_at == std::string::npos) return origin + base.path;
    return origin + base_path + query;
  }
  if (path[0] == '/') return origin + RemoveDotSegments(path) + query;
  // Merged with the base's path up to its last "/" ("/" for a base without a path).
  std::string::size_type slash = base_path.rfind('/');
  std::string directory = slash == std::string::npos ? "/" : base_path.substr(0, slash + 1);
  return origin + RemoveDotSegments(directory + path) + query;
}

}  // namespace corvale
