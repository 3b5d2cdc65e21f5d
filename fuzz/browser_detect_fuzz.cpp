// The user agent and platform are texts a page sets: whatever they hold,
// detection ends in a known result and a known browser name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/browser_detect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  // Line one: the platform; the rest: the user agent.
  std::string::size_type line = input.find('\n');
  std::string platform = input.substr(0, line);
  std::string agent = line == std::string::npos ? std::string() : input.substr(line + 1);

  corvale::BrowserInfo info;
  info.name = "before";
  int result = corvale::DetectBrowser(agent, platform, &info);
  if (corvale::DetectBrowser(agent, platform, NULL) != result) std::abort();
  switch (result) {
    case corvale::kBrowserDetected: {
      static const char* const kNames[] = {"edge", "ie", "opera", "chrome", "firefox", "safari", ""};
      bool known = false;
      for (const char* name : kNames) known = known || info.name == name;
      if (!known) std::abort();
      break;
    }
    case corvale::kBrowserNotWindows:
    case corvale::kBrowserMsieUnterminated:
    case corvale::kBrowserTridentUnterminated:
      if (info.name != "before" || !info.version.empty()) std::abort();
      break;
    default:
      std::abort();
  }
  return 0;
}
