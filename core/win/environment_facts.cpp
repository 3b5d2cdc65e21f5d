/*
 * Collects the OS, WOW64 and browser facts into one EnvironmentInfo, keeping the defaults for any
 * part whose detection fails.
 */
#include "core/win/environment_facts.h"

#include "core/win/os_info.h"

namespace corvale {

EnvironmentInfo GatherEnvironment(const std::string& user_agent, const std::string& platform) {
  EnvironmentInfo env;
  OsInfo os;
  if (GetOsInfo(&os) == kOsInfoOk) {
    env.osName = os.name;
    env.osVersion = os.version;
    env.osBits = os.bits;
  }
  // WOW64 is recorded whether or not the OS query succeeded.
  env.wow64 = IsWow64();
  BrowserInfo browser;
  if (DetectBrowser(user_agent, platform, &browser) == kBrowserDetected) {
    env.browserName = browser.name;
    env.browserVersion = browser.version;
    env.browserBits = browser.platformBits;
  }
  return env;
}

}  // namespace corvale
