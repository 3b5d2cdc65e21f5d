// Server URLs come from page properties and the setup info: whatever the
// text, splitting gives a usable URL or nothing at all, and joining never
// lets an absolute path through when the caller forbids it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/http_url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  // Line one: a base URL; the rest: a path to join.
  std::string::size_type line = input.find('\n');
  std::string base = input.substr(0, line);
  std::string path = line == std::string::npos ? std::string() : input.substr(line + 1);

  corvale::HttpUrl url;
  url.host = "before";
  url.path = "before";
  url.port = 7;
  int scheme = corvale::ParseHttpUrl(base, &url);
  if (scheme == corvale::kSchemeUnknown) {
    if (url.scheme != corvale::kSchemeUnknown || url.port != 0 || !url.host.empty() || !url.path.empty()) {
      std::abort();
    }
  } else {
    if (scheme != corvale::kSchemeHttp && scheme != corvale::kSchemeHttps) std::abort();
    if (url.scheme != scheme || url.port > 65535) std::abort();
    if (url.host.empty() || url.host.find_first_of("/:?#") != std::string::npos) std::abort();
    if (!url.path.empty() && url.path[0] != '/') std::abort();
    if (url.path.find('#') != std::string::npos) std::abort();  // a fragment is never sent

    // The rest as a redirect's Location: never a fragment, and one without a
    // scheme or a host of its own stays on this server.
    std::string resolved = corvale::ResolveLocation(url, path);
    if (resolved.find('#') != std::string::npos) std::abort();
    if (path.find(':') == std::string::npos && path.compare(0, 2, "//") != 0) {
      corvale::HttpUrl target;
      if (corvale::ParseHttpUrl(resolved, &target) != scheme) std::abort();
      if (target.host != url.host || target.port != url.port) std::abort();
    }
  }

  std::string forbidden = corvale::JoinServerUrl(base, path, false);
  std::string allowed = corvale::JoinServerUrl(base, path, true);
  bool absolute = path.size() >= 4 && (path[0] | 0x20) == 'h' && (path[1] | 0x20) == 't' &&
                  (path[2] | 0x20) == 't' && (path[3] | 0x20) == 'p';
  if (absolute && !forbidden.empty()) std::abort();
  if (!absolute) {
    if (forbidden != allowed) std::abort();
    // Exactly one "/" between the base and the path.
    std::string head = !base.empty() && base.back() == '/' ? base.substr(0, base.size() - 1) : base;
    std::string tail = !path.empty() && path[0] == '/' ? path.substr(1) : path;
    if (allowed != head + "/" + tail) std::abort();
  }

  corvale::HttpUrl joined;
  corvale::ParseHttpUrl(allowed, &joined);
  return 0;
}
