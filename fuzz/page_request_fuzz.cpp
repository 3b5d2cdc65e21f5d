// Page calls are JSON texts from any web page: whatever the text, the bridge
// answers with a reply the host can free and the page can parse, calls only
// the library's exports with what the page sent, and releases only browser
// references it holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "bridge/call_dispatch.h"
#include "bridge/json_request.h"
#include "bridge/reply_format.h"
#include "module/module_api.h"

namespace {

int g_set_calls = 0;

int SetProperty(const char* name, const char* value) {
  if (name == NULL || value == NULL) std::abort();
  ++g_set_calls;
  // A name the library refuses stops the loop.
  return std::strcmp(name, "BAD") == 0 ? 1 : 0;
}

char* Copy(const char* text) {
  char* buffer = static_cast<char*>(std::malloc(std::strlen(text) + 1));
  if (buffer != NULL) std::strcpy(buffer, text);
  return buffer;
}

int GetSerial(char** buffer, int* length) {
  *buffer = Copy("AB12-CD34");
  *length = 9;
  return 0;
}

int GetStatusList(char** buffer, int* length) {
  *buffer = Copy("{\"local\":{},\"plugins\":[]}");
  *length = static_cast<int>(std::strlen(*buffer));
  return 0;
}

// The library reports a failure without a buffer.
int GetFailingList(char** buffer, int* length) {
  *buffer = NULL;
  *length = 0;
  return 9;
}

int CheckStatus() { return 3; }

int Install(const char* modules) {
  if (modules == NULL) std::abort();
  return static_cast<int>(std::strlen(modules) % 7);
}

int MemFree(void* buffer) {
  std::free(buffer);
  return 0;
}

class FakeLibrary : public corvale::bridge::LibraryAccess {
 public:
  explicit FakeLibrary(bool complete) : complete_(complete) {}
  void* FindExport(const char* name) override {
    std::string text = name;
    if (text == "SetProperty") return reinterpret_cast<void*>(&SetProperty);
    if (text == "GetSerial") return reinterpret_cast<void*>(&GetSerial);
    if (text == "GetAppsStatusList") return reinterpret_cast<void*>(&GetStatusList);
    if (text == "GetMustAppsStatusList") return reinterpret_cast<void*>(&GetFailingList);
    if (text == "MemFree") return reinterpret_cast<void*>(&MemFree);
    if (!complete_) return NULL;  // an older library lacks the rest
    if (text == "GetOptionAppsStatusList") return reinterpret_cast<void*>(&GetStatusList);
    if (text == "CheckStatus") return reinterpret_cast<void*>(&CheckStatus);
    if (text.compare(0, 11, "ProcInstall") == 0) return reinterpret_cast<void*>(&Install);
    return NULL;
  }

 private:
  bool complete_;
};

// Hands out numbered references and checks each is released at most once.
class FakeBrowsers : public corvale::bridge::BrowserAccess {
 public:
  void* QueryWebBrowser(void* object) override {
    if (object == NULL) std::abort();
    char* reference = new char(0);
    live_.insert(reference);
    return reference;
  }
  void Release(void* reference) override {
    char* held = static_cast<char*>(reference);
    if (live_.erase(held) != 1) std::abort();
    delete held;
  }
  ~FakeBrowsers() override {
    for (char* held : live_) delete held;
  }

 private:
  std::set<char*> live_;
};

void CheckReply(char* reply) {
  if (reply == NULL) std::abort();
  if (!corvale::bridge::ParsesAsJson(reply)) std::abort();
  if (std::strncmp(reply, "{\"reply\":{\"status\":\"", 20) != 0) std::abort();
  corvale::bridge::PluginFree(reply);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // First byte: browser kind (bit 0: COM-browser mode), library (bits 1-2:
  // none, complete, older), whether the requests are tab events (bit 3).
  // Then requests separated by NUL bytes; a tab event's request is followed
  // by a key-flag byte (1: the key text is the tab key, 255: no browser) and
  // the key text.
  unsigned control = data[0];
  std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);

  FakeBrowsers browsers;
  FakeLibrary complete(true);
  FakeLibrary older(false);
  corvale::bridge::LibraryAccess* library = NULL;
  if ((control & 6) == 2) library = &complete;
  if ((control & 6) == 4) library = &older;
  unsigned int context[4] = {1, 2, (control & 1) ? 0u : 2u, 0};

  corvale::bridge::Bridge bridge(&browsers);
  bridge.OnLoad(context, library);
  char handle1 = 0;
  char handle2 = 0;
  char browser_object = 0;

  std::string::size_type start = 0;
  int calls = 0;
  while (start <= rest.size() && calls < 64) {
    std::string::size_type end = rest.find('\0', start);
    if (end == std::string::npos) end = rest.size();
    std::string request = rest.substr(start, end - start);
    start = end + 1;
    ++calls;
    if (control & 8) {
      int key_flag = 0;
      std::string key;
      if (start < rest.size()) {
        key_flag = static_cast<unsigned char>(rest[start]);
        std::string::size_type key_end = rest.find('\0', start + 1);
        if (key_end == std::string::npos) key_end = rest.size();
        key = rest.substr(start + 1, key_end - start - 1);
        start = key_end + 1;
      }
      void* browser = (key_flag & 0xFF) == 1 ? static_cast<void*>(&key[0]) : &browser_object;
      if (key_flag == 0xFF) browser = NULL;
      CheckReply(bridge.HandleTabEvent(&handle1, &handle2, request.c_str(), browser, key_flag));
      // A call for the same text must fare as well.
      CheckReply(bridge.HandleCall(&handle1, &handle2, request.c_str()));
    } else {
      CheckReply(bridge.HandleCall(&handle1, &handle2, request.c_str()));
    }
  }
  CheckReply(bridge.HandleCall(NULL, &handle2, "{}"));
  for (const auto& tab : bridge.Callbacks()) {
    if (tab.second.empty()) std::abort();
  }
  bridge.OnUnload();
  return 0;
}
