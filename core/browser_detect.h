// Which browser a page runs in, read from the user-agent and platform texts
// the page hands over as properties.
#ifndef CORVALE_CORE_BROWSER_DETECT_H
#define CORVALE_CORE_BROWSER_DETECT_H

#include <string>

#include "core/environment_info.h"

namespace corvale {

enum BrowserDetectResult {
  kBrowserDetected = 0,             // rules applied (the name may still be empty: no rule matched)
  kBrowserNotWindows = 1,           // the platform text does not contain "win"
  kBrowserMsieUnterminated = 2,     // "msie" without a ";" after it
  kBrowserTridentUnterminated = 3,  // "trident" ... "rv:" without a ")" after it
};

struct BrowserInfo {
  std::string name;     // "edge", "ie", "opera", "chrome", "firefox", "safari", or empty
  std::string version;  // text cut from the user agent, e.g. "11.0", "120.0.6099.71"
  int platformBits = kBrowserBitsUnchecked;  // atoi of the platform text after "win"
};

// Both texts are compared lower-cased. A platform without "win" gives
// kBrowserNotWindows; otherwise the platform bits are the number after
// "win" ("Win32" -> 32, "Win64" -> 64, 0 when no digits follow). The rules
// are tried in this order, the first key word found deciding:
//   "edge", "edg" -> edge; "msie" -> ie; "trident" then "rv:" -> ie;
//   "opera" and "version", "opr" -> opera; "chrome"; "firefox";
//   "safari" and "version" -> safari.
// so a Chromium Edge or Opera agent, which also names Chrome and Safari, is
// reported as itself. The version is the text after the key word up to the
// next blank with blanks and '/' removed; for "msie" up to the next ';', for
// "rv:" up to the nearer ')' or ';' (blanks removed).
// On kBrowserNotWindows and on the two unterminated results *out is left
// as it was; with kBrowserDetected the bits are always set and the name and
// version only when a rule matched. A null `out` just gives the result.
int DetectBrowser(const std::string& user_agent, const std::string& platform, BrowserInfo* out);

}  // namespace corvale

#endif
