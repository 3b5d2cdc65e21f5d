/*
 * Maps page requests onto the module library's exports and keeps per-tab bookkeeping. HandleCall
 * checks the handles and that the request parses, then DispatchCall reads exfunc.fname and
 * exfunc.args and routes the call to one helper per export family. FormatReply wraps the resulting
 * text, raw when the text is itself JSON. HandleTabEvent records callbacks per tab, and in
 * COM-browser mode a counted browser reference per tab, which TabStatus releases on close or move.
 * OnLoad and OnUnload reset both tables, and the library pointer they set decides whether any call
 * other than tab status reaches an export.
 */
#include "bridge/call_dispatch.h"

#include <cstdio>
#include <cstring>

#include "bridge/json_request.h"
#include "bridge/reply_format.h"
#include "module/module_api.h"

namespace corvale {
namespace bridge {

namespace {

// Decimal text of a result code; 16 bytes hold any 32-bit int with its sign.
std::string CodeText(int code) {
  char text[16];
  std::snprintf(text, sizeof(text), "%d", code);
  return text;
}

// The export is looked up again on every call and cast to the caller's function type; it is null
// when the library does not have it.
template <typename Fn>
Fn Export(LibraryAccess* library, const char* name) {
  return reinterpret_cast<Fn>(library->FindExport(name));
}

// SetProperty is called once per argument element, with its name and value; an absent or
// non-string member passes as the empty text. The loop stops at the first non-zero result, which
// becomes the reply. For example, with three pairs where the second returns 5, the reply is "5"
// and the third pair is never set. Empty or non-array args give kBridgeExportMissing.
std::string CallSetProperty(LibraryAccess* library, const json_value* args) {
  SetPropertyFn set_property = Export<SetPropertyFn>(library, "SetProperty");
  if (set_property == NULL) return CodeText(kBridgeExportMissing);
  unsigned count = JsonArrayLength(args);
  if (count == 0) return CodeText(kBridgeExportMissing);
  int result = 0;
  for (unsigned i = 0; i < count; ++i) {
    const json_value* element = JsonArrayElement(args, i);
    std::string name = JsonString(element, "name");
    std::string value = JsonString(element, "value");
    result = set_property(name.c_str(), value.c_str());
    if (result != 0) break;
  }
  return CodeText(result);
}

// Calls an export with the out-buffer convention and takes its text.
std::string CallTextExport(LibraryAccess* library, const char* name) {
  TextResultFn export_fn = Export<TextResultFn>(library, name);
  if (export_fn == NULL) return CodeText(kBridgeExportMissing);
  char* buffer = NULL;
  int length = 0;
  // The export supplies the buffer. When it stays null there is no text, and the return code
  // becomes the reply.
  int result = export_fn(&buffer, &length);
  if (buffer == NULL) return CodeText(result);
  // A length of zero or less gives the empty text.
  std::string text(buffer, length > 0 ? static_cast<size_t>(length) : 0);
  // The copy ends at the first NUL, as the NUL-terminated copy would.
  text = text.c_str();
  // The buffer is given back through the library's MemFree export; when that export is absent, the
  // buffer stays as it is.
  MemFreeFn mem_free = Export<MemFreeFn>(library, "MemFree");
  if (mem_free != NULL) mem_free(buffer);
  return text;
}

// The string elements of args are joined with commas into one argument, and other elements are
// skipped. For example, ["a", 3, "b"] becomes "a,b". Missing args pass the empty text.
std::string CallInstall(LibraryAccess* library, const char* name, const json_value* args) {
  InstallFn install = Export<InstallFn>(library, name);
  if (install == NULL) return CodeText(kBridgeExportMissing);
  std::string joined;
  for (unsigned i = 0; i < JsonArrayLength(args); ++i) {
    const json_value* element = JsonArrayElement(args, i);
    if (element == NULL || element->type != json_string) continue;
    if (!joined.empty()) joined += ",";
    joined += JsonStringValue(element);
  }
  return CodeText(install(joined.c_str()));
}

bool IsOneOf(const std::string& name, const char* const* names, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (name == names[i]) return true;
  }
  return false;
}

// Exports that use the out-buffer convention; their text is the reply.
const char* const kTextExports[] = {"GetSerial", "GetAppsStatusList", "GetMustAppsStatusList",
                                    "GetOptionAppsStatusList"};
// Exports that take a single comma-joined argument text.
const char* const kInstallExports[] = {"ProcInstallApps", "ProcInstallMustApps", "ProcInstallOptionApps"};

}  // namespace

// The host context is read as unsigned words, and a third word of 0 means COM-browser mode. With
// no context the mode is off, so browser references are neither taken nor released.
bool Bridge::ComBrowserMode() const {
  if (host_context_ == NULL) return false;
  const unsigned int* words = static_cast<const unsigned int*>(host_context_);
  return words[2] == 0;
}

// References still held in tab_browsers_ are dropped here without Release.
void Bridge::OnLoad(const void* host_context, LibraryAccess* library) {
  tab_callbacks_.clear();
  tab_browsers_.clear();
  host_context_ = host_context;
  library_ = library;
}

// Only the library is cleared; host_context_ keeps its last value until the next OnLoad.
void Bridge::OnUnload() {
  tab_callbacks_.clear();
  tab_browsers_.clear();
  library_ = NULL;
}

// Only "close" and "move" change anything: in COM mode the tab's browser reference is released,
// and in every mode its callbacks are forgotten. The reply is always kBridgeTabStatus. operator[]
// adds a null entry for a tab that was never seen.
std::string Bridge::TabStatus(const std::string& tab, const std::string& state) {
  if (state == "close" || state == "move") {
    if (ComBrowserMode()) {
      void*& reference = tab_browsers_[tab];
      if (reference != NULL) {
        browsers_->Release(reference);
        reference = NULL;
      }
    }
    tab_callbacks_.erase(tab);
  }
  return CodeText(kBridgeTabStatus);
}

std::string Bridge::DispatchCall(const char* request) {
  JsonDocument document(request);
  const json_value* root = document.Root();
  const json_value* exfunc = JsonMember(root, "exfunc");
  std::string fname = JsonString(exfunc, "fname");
  const json_value* args = JsonMember(exfunc, "args");
  std::string tab = JsonString(root, "tabid");

  // Tab status is checked before the library, so it works with no library loaded. Every other name
  // needs library_, and a name that matches nothing gives kBridgeUnknownFunction.
  if (fname == "__tab_status__") {
    std::string state;
    // The state is the first argument when it is a string, and empty otherwise.
    if (JsonArrayLength(args) > 0) state = JsonStringValue(JsonArrayElement(args, 0));
    return TabStatus(tab, state);
  }
  if (library_ == NULL) return CodeText(kBridgeNoLibrary);

  if (fname == "SetProperty") return CallSetProperty(library_, args);
  if (IsOneOf(fname, kTextExports, sizeof(kTextExports) / sizeof(kTextExports[0]))) {
    return CallTextExport(library_, fname.c_str());
  }
  if (fname == "CheckStatus") {
    CheckStatusFn check = Export<CheckStatusFn>(library_, "CheckStatus");
    if (check == NULL) return CodeText(kBridgeExportMissing);
    return CodeText(check());
  }
  if (IsOneOf(fname, kInstallExports, sizeof(kInstallExports) / sizeof(kInstallExports[0]))) {
    return CallInstall(library_, fname.c_str(), args);
  }
  return CodeText(kBridgeUnknownFunction);
}

// A null handle, a null request or a request that is not JSON gets kBridgeExportMissing with the
// text "false". A result that starts with [ or { and parses is embedded raw, so the page gets an
// array or object; anything else, such as a decimal code, is quoted.
char* Bridge::HandleCall(const void* handle1, const void* handle2, const char* request) {
  try {
    if (handle1 == NULL || handle2 == NULL || request == NULL || !ParsesAsJson(request)) {
      return FormatReply(kBridgeExportMissing, "false", false);
    }
    std::string result = DispatchCall(request);
    bool raw = !result.empty() && (result[0] == '[' || result[0] == '{') && ParsesAsJson(result.c_str());
    return FormatReply(0, result.c_str(), raw);
  } catch (...) {
    // Out of memory on the way: the host sees the same null as after failed
    // reply allocations.
    return NULL;
  }
}

char* Bridge::HandleTabEvent(const void* handle1, const void* handle2, const char* request, void* browser,
                             int key_flag) {
  try {
    if (handle1 == NULL || handle2 == NULL || request == NULL) {
      return FormatReply(kBridgeExportMissing, "false", false);
    }
    JsonDocument document(request);
    if (!document.Parsed()) return FormatReply(kBridgeExportMissing, "false", false);

    const json_value* root = document.Root();
    const json_value* exfunc = JsonMember(root, "exfunc");
    std::string fname = JsonString(exfunc, "fname");
    if (host_context_ != NULL && (fname == "new" || fname == "add")) {
      std::string tab = JsonString(root, "tabid");
      // Only the low byte counts, so 0x101 is a key flag and 0x100 is not.
      bool browser_is_key = (key_flag & 0xFF) == 1;
      if (ComBrowserMode()) {
        void*& reference = tab_browsers_[tab];
        // With the key flag the object is the tab's key text, not a COM
        // object: asking it for an interface would call through a string.
        if (reference == NULL && browser != NULL && !browser_is_key) {
          reference = browsers_->QueryWebBrowser(browser);
        }
      }
      // With the key flag, callbacks are filed under the text that browser points to, while the
      // browser reference above was filed under tabid.
      if (browser_is_key) tab = browser != NULL ? static_cast<const char*>(browser) : "";
      // "new" starts the tab's callbacks afresh; "add" merges into those already stored.
      if (fname == "new") tab_callbacks_.erase(tab);

      std::map<std::string, std::string> callbacks;
      CallbackTable::const_iterator existing = tab_callbacks_.find(tab);
      if (existing != tab_callbacks_.end()) callbacks = existing->second;
      const json_value* args = JsonMember(exfunc, "args");
      for (unsigned i = 0; i < JsonArrayLength(args); ++i) {
        const json_value* element = JsonArrayElement(args, i);
        std::string id = JsonString(element, "callbackid");
        std::string callback = JsonString(element, "callback");
        // Entries without a callbackid or a callback are skipped, and a repeated id keeps its last
        // callback.
        if (!id.empty() && !callback.empty()) callbacks[id] = callback;
      }
      // A tab left without callbacks is removed instead of kept empty.
      if (!callbacks.empty()) {
        tab_callbacks_[tab].swap(callbacks);
      } else {
        tab_callbacks_.erase(tab);
      }
    }
    // Tab events always answer status 0 with the empty quoted text, whatever fname is.
    return FormatReply(0, NULL, false);
  } catch (...) {
    return NULL;
  }
}

}  // namespace bridge
}  // namespace corvale
