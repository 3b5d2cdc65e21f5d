/*
 * Builds a site's setup-info URL: the default "_setupinfo.xml.enc" name under "file/script/", or
 * the given path joined below the server.
 */
#include "core/setup_info_url.h"

#include "core/http_url.h"

namespace corvale {

std::string SetupInfoUrl(const std::string& server_url, const std::string& site_id,
                         const std::string& setup_info_path) {
  if (setup_info_path.empty()) {
    // Plain concatenation: no "/" is inserted, so server_url must already end with one.
    return server_url + "file/script/" + EncodePathSegment(site_id) + "_setupinfo.xml.enc";
  }
  return JoinServerUrl(server_url, setup_info_path, false);
}

}  // namespace corvale
