// What a page names to fetch a site's setup info: the seven inputs of a
// status list, in the order they are read.
#ifndef CORVALE_CORE_SETUP_INFO_REQUEST_H
#define CORVALE_CORE_SETUP_INFO_REQUEST_H

#include <string>

namespace corvale {

struct SetupInfoRequest {
  std::string server_url;       // "SKELLANURL"
  std::string setup_info_path;  // "SETUPINFOPATH"
  std::string domain_hash;      // "DOMAINHASH"
  std::string site_id;          // "SITEID"
  std::string site_guid;        // "SITEGUID"
  std::string user_agent;       // "BROWSERUSERAGENT"
  std::string platform;         // "BROWSERPLATFORM"
};

}  // namespace corvale

#endif
