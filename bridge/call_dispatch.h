// The plug-in's request handling: page calls mapped onto the module
// library's exports by name, tab status notices, tab events and their
// bookkeeping. Platform-free: the loaded library and the browser objects are
// reached through the two small interfaces below.
#ifndef CORVALE_BRIDGE_CALL_DISPATCH_H
#define CORVALE_BRIDGE_CALL_DISPATCH_H

#include <map>
#include <string>

namespace corvale {
namespace bridge {

// Plug-in result codes, reported as the text of a status-0 reply.
enum BridgeResult {
  kBridgeExportMissing = -100,  // also: SetProperty without arguments
  kBridgeUnknownFunction = -200,
  kBridgeNoLibrary = -300,
  kBridgeTabStatus = -400,
};

// The loaded module library; exports are looked up on every call.
class LibraryAccess {
 public:
  virtual ~LibraryAccess() {}
  virtual void* FindExport(const char* name) = 0;
};

// The host's browser objects (COM objects on Windows).
class BrowserAccess {
 public:
  virtual ~BrowserAccess() {}
  // A counted reference to the object's web-browser interface, or null.
  virtual void* QueryWebBrowser(void* object) = 0;
  virtual void Release(void* reference) = 0;
};

class Bridge {
 public:
  typedef std::map<std::string, void*> BrowserTable;
  typedef std::map<std::string, std::map<std::string, std::string> > CallbackTable;

  explicit Bridge(BrowserAccess* browsers) : browsers_(browsers), host_context_(NULL), library_(NULL) {}

  // Remembers the host context (its third word is the browser kind, 0 for
  // COM-browser mode) and the library, which may be null when none loaded.
  // Both tables are cleared without releasing references.
  void OnLoad(const void* host_context, LibraryAccess* library);
  void OnUnload();
  void SetLibrary(LibraryAccess* library) { library_ = library; }

  char* HandleCall(const void* handle1, const void* handle2, const char* request);
  char* HandleTabEvent(const void* handle1, const void* handle2, const char* request, void* browser,
                       int key_flag);

  // The result text of one call (an export's text or a decimal code).
  std::string DispatchCall(const char* request);

  const BrowserTable& Browsers() const { return tab_browsers_; }
  const CallbackTable& Callbacks() const { return tab_callbacks_; }

 private:
  bool ComBrowserMode() const;
  std::string TabStatus(const std::string& tab, const std::string& state);

  BrowserAccess* browsers_;
  const void* host_context_;
  LibraryAccess* library_;
  BrowserTable tab_browsers_;
  CallbackTable tab_callbacks_;
};

}  // namespace bridge
}  // namespace corvale

#endif
