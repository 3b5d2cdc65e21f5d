// The facts about this machine and its browser against which the conditions
// of a setup-info module are matched. Filled by the caller: the OS triple from
// GetOsInfo, the browser from DetectBrowser (core/browser_detect.h), and
// whether this 32-bit process runs under WOW64 (IsWow64). Kept free of any
// platform call so that the applicability rules stay testable anywhere.
#ifndef CORVALE_CORE_ENVIRONMENT_INFO_H
#define CORVALE_CORE_ENVIRONMENT_INFO_H

#include <string>

namespace corvale {

// A browser bit count that switches the browser bit test off; used when the
// page's platform text does not name a Windows platform.
constexpr int kBrowserBitsUnchecked = 1024;

struct EnvironmentInfo {
  std::string osName;          // "windows"
  std::string osVersion;       // major "." minor, e.g. "6.1", "10.0"
  int osBits = 32;             // 32 or 64, as GetOsInfo reports it
  bool wow64 = false;          // this process runs under WOW64 (IsWow64)
  std::string browserName;     // "ie", "edge", "chrome", "firefox", "opera", "safari", or empty
  std::string browserVersion;  // as DetectBrowser cut it from the user agent
  int browserBits = kBrowserBitsUnchecked;  // from the platform text, e.g. 32 for "Win32"
};

}  // namespace corvale

#endif
