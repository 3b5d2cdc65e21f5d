// Where a site's setup info lives on its module server.
#ifndef CORVALE_CORE_SETUP_INFO_URL_H
#define CORVALE_CORE_SETUP_INFO_URL_H

#include <string>

namespace corvale {

// server + "file/script/" + site id + "_setupinfo.xml.enc" (joined as they
// stand: the server URL ends with "/" by convention), the site id
// percent-encoded outside letters, digits and ".-_" so that it stays the
// file name whatever it holds (the server decodes it back to the same name); with a setup-info path,
// that path below the server instead. An absolute path gives the empty text,
// so a page cannot point the library at another server.
std::string SetupInfoUrl(const std::string& server_url, const std::string& site_id,
                         const std::string& setup_info_path);

}  // namespace corvale

#endif
