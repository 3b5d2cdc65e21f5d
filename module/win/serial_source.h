// Where the machine serial comes from: the registry, the site's serial
// server, the network adapter, and as a last resort a made-up one.
#ifndef CORVALE_MODULE_WIN_SERIAL_SOURCE_H
#define CORVALE_MODULE_WIN_SERIAL_SOURCE_H

#include <string>

namespace corvale {

// "LOCAL_SERIAL" when set, else the serial derived from the first NetBIOS
// adapter that reports its status; empty when none does.
std::string GetLocalSerial();

// Always yields a valid serial. Writes nothing; the caller stores it.
std::string ObtainSerial(const std::string& server_url, const std::string& site_id,
                         const std::string& serial_path);

}  // namespace corvale

#endif
