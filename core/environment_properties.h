// Where environment detection keeps what it has worked out ("LOCAL_OS_NAME",
// "LOCAL_OS_BIT", "LOCAL_OS_VERSION", the install manager's display names)
// and where it reads the page's settings ("BROWSERUSERAGENT").
//
// The core is built into both the module library and the install manager.
// The library plugs in its property store so that a page may set these
// properties itself and the detected values stay visible to the page; the
// install manager has no property store and uses the core's own map.
#ifndef CORVALE_CORE_ENVIRONMENT_PROPERTIES_H
#define CORVALE_CORE_ENVIRONMENT_PROPERTIES_H

#include <string>

namespace corvale {

extern const char kLocalOsName[];          // "LOCAL_OS_NAME"
extern const char kLocalOsBit[];           // "LOCAL_OS_BIT"
extern const char kLocalOsVersion[];       // "LOCAL_OS_VERSION"
extern const char kLocalMsOsName[];        // "LOCAL_MSOS_NAME"
extern const char kLocalMsOsDetailName[];  // "LOCAL_MSOS_DETAILNAME"
extern const char kLocalVolumeInfo[];      // "LOCAL_VOLUME_INFO"
extern const char kBrowserUserAgent[];     // "BROWSERUSERAGENT"

class EnvironmentProperties {
 public:
  virtual ~EnvironmentProperties() {}
  // A missing name reads as the empty text.
  virtual std::string Get(const std::string& name) = 0;
  virtual void Set(const std::string& name, const std::string& value) = 0;
  // True inside a browser session (the module library): a program found but
  // not running may then be hosted by Internet Explorer itself.
  virtual bool InBrowserSession() const = 0;
};

// Installs the store used from now on; nullptr goes back to the core's own
// map (no browser session). The caller keeps ownership and must uninstall a
// store before destroying it.
void UseEnvironmentProperties(EnvironmentProperties* properties);
EnvironmentProperties& CurrentEnvironmentProperties();

}  // namespace corvale

#endif
