/*
 * Tests the bridge that turns JSON call requests into calls on a module library's exports and
 * wraps each result as {"reply":{"status":...,"reply":...}}. FakeLibrary implements LibraryAccess
 * with static functions that log to calls through the static current pointer, which the newest
 * FakeLibrary overwrites, so one instance at a time is in use. FakeBrowsers counts the references
 * taken and released per browser object. BridgeTest loads the bridge with both fakes under
 * kComHost, and Take copies each reply and frees it with PluginFree. The last test swaps the
 * allocator to count FormatReply's retries.
 */
#include "bridge/call_dispatch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bridge/reply_format.h"
#include "module/module_api.h"

namespace corvale {
namespace bridge {
namespace {

// A stand-in module library: records every export call.
struct FakeLibrary : public LibraryAccess {
  // Static because the exports are plain function pointers with no object; the constructor points
  // it at itself.
  static FakeLibrary* current;
  std::map<std::string, void*> exports;
  std::vector<std::string> calls;
  std::vector<int> set_property_results;  // consumed in order; 0 after
  // The text GetText hands out, text_length bytes of it; NULL makes GetText return 8 with no
  // buffer.
  const char* text_result;
  int text_length;
  // Counts MemFree calls, so a test can check that each handed-out buffer comes back once.
  int freed;

  FakeLibrary() : text_result(NULL), text_length(0), freed(0) {
    current = this;
    // Names are looked up exactly, so "setproperty" finds nothing.
    exports["SetProperty"] = reinterpret_cast<void*>(&SetProperty);
    exports["GetSerial"] = reinterpret_cast<void*>(&GetText);
    exports["GetAppsStatusList"] = reinterpret_cast<void*>(&GetText);
    exports["CheckStatus"] = reinterpret_cast<void*>(&CheckStatus);
    exports["ProcInstallApps"] = reinterpret_cast<void*>(&Install);
    exports["MemFree"] = reinterpret_cast<void*>(&MemFree);
  }
  void* FindExport(const char* name) override {
    std::map<std::string, void*>::const_iterator it = exports.find(name);
    return it == exports.end() ? NULL : it->second;
  }

  static int CORVALE_CALL SetProperty(const char* name, const char* value) {
    current->calls.push_back(std::string("SetProperty(") + name + "," + value + ")");
    if (current->set_property_results.empty()) return 0;
    int result = current->set_property_results.front();
    current->set_property_results.erase(current->set_property_results.begin());
    return result;
  }
  static int CORVALE_CALL GetText(char** buffer, int* length) {
    current->calls.push_back("GetText");
    // 8 is the code the bridge must pass on as reply text when no buffer is handed out.
    if (current->text_result == NULL) return 8;
    size_t n = static_cast<size_t>(current->text_length);
    // Zero-filled and one byte longer than the text, so the block always ends in a NUL.
    char* block = new char[n + 1]();
    std::memcpy(block, current->text_result, n);
    *buffer = block;
    *length = current->text_length;
    return 0;
  }
  static int CORVALE_CALL CheckStatus() {
    current->calls.push_back("CheckStatus");
    return 5;
  }
  static int CORVALE_CALL Install(const char* list) {
    current->calls.push_back(std::string("Install(") + list + ")");
    return 0;
  }
  static int CORVALE_CALL MemFree(void* buffer) {
    ++current->freed;
    // delete[] matches the new[] in GetText.
    delete[] static_cast<char*>(buffer);
    return 0;
  }
};
FakeLibrary* FakeLibrary::current = NULL;

struct FakeBrowsers : public BrowserAccess {
  std::map<void*, int> references;
  // Returns the object itself as the reference and counts it, so tests can see how many references
  // are open for each object.
  void* QueryWebBrowser(void* object) override {
    ++references[object];
    return object;
  }
  void Release(void* reference) override { --references[reference]; }
};

// Under kComHost the bridge takes browser references; under kOtherHost, which differs in the third
// word, it does not.
const unsigned int kComHost[4] = {0, 0, 0, 0};
const unsigned int kOtherHost[4] = {0, 0, 7, 0};
// The values do not matter, only that the pointers are not null, since a null in either position
// fails with status -100.
int h1 = 1, h2 = 2;

std::string Take(char* reply) {
  // A NULL reply becomes the text "null", so a comparison still fails readably.
  std::string text = reply != NULL ? reply : "null";
  PluginFree(reply);
  return text;
}

// The args text is inserted raw, so a test can pass malformed or non-array JSON.
std::string Call(const std::string& fname, const std::string& args) {
  return "{\"tabid\":\"t1\",\"exfunc\":{\"fname\":\"" + fname + "\",\"args\":" + args + "}}";
}

class BridgeTest : public ::testing::Test {
 protected:
  // library and browsers are declared before bridge and so are built first; OnLoad runs before
  // each test body.
  BridgeTest() : bridge(&browsers) { bridge.OnLoad(kComHost, &library); }
  std::string Reply(const std::string& request) { return Take(bridge.HandleCall(&h1, &h2, request.c_str())); }

  FakeLibrary library;
  FakeBrowsers browsers;
  Bridge bridge;
};

// The first nonzero result stops the loop and becomes the reply, so B is never set. An empty array
// or a non-array argument gives -100.
TEST_F(BridgeTest, SetPropertyArgumentsStopAtFirstFailure) {
  EXPECT_EQ("{\"reply\":{\"status\":\"0\", \"reply\":\"0\"}}",
            Reply(Call("SetProperty", "[{\"name\":\"SITEID\",\"value\":\"s01\"}]")));
  EXPECT_EQ("{\"reply\":{\"status\":\"0\", \"reply\":\"-100\"}}", Reply(Call("SetProperty", "[]")));
  EXPECT_EQ("{\"reply\":{\"status\":\"0\", \"reply\":\"-100\"}}", Reply(Call("SetProperty", "{}")));

  library.calls.clear();
  library.set_property_results = {2};
  EXPECT_EQ("{\"reply\":{\"status\":\"0\", \"reply\":\"2\"}}",
            Reply(Call("SetProperty", "[{\"name\":\"A\",\"value\":\"1\"},{\"name\":\"B\",\"value\":\"2\"}]")));
  EXPECT_EQ(std::vector<std::string>{"SetProperty(A,1)"}, library.calls);

  // A value that is not a string, and an element that is no object, read as "".
  library.calls.clear();
  Reply(Call("SetProperty", "[{\"name\":\"N\",\"value\":5}, 7]"));
  EXPECT_EQ((std::vector<std::string>{"SetProperty(N,)", "SetProperty(,)"}), library.calls);
}

// -200 for an unknown or absent name (matched case-sensitively), -100 for a known name the library
// does not export, and a plain integer result passed through as text.
TEST_F(BridgeTest, FunctionNamesAndMissingExports) {
  EXPECT_EQ("{\"reply\":{\"status\":\"0\", \"reply\":\"-200\"}}", Reply(Call("NoSuchFunction", "[]")));
  EXPECT_EQ("{\"reply\":{\"status\":\"0\", \"reply\":\"-200\"}}", Reply("{\"exfunc\":{\"args\":[]}}"));
  EXPECT_EQ("{\"reply\":{\"status\":\"0\", \"reply\":\"-200\"}}", Reply(Call("setproperty", "[]")));
  EXPECT_EQ("{\"reply\":{\"status\":\"0\", \"reply\":\"-100\"}}", Reply(Call("GetMustAppsStatusList", "[]")));
  EXPECT_EQ("{\"reply\":{\"status\":\"0\", \"reply\":\"5\"}}", Reply(Call("CheckStatus", "[]")));
  EXPECT_TRUE(library.calls.size() == 1 && library.calls[0] == "CheckStatus");
}

// Unparseable input, or a null in any of the three pointers, gives status -100 with reply false,
// and no export is called.
TEST_F(BridgeTest, UnparseableOrNullInputIsStatusMinus100) {
  const std::string failure = "{\"reply\":{\"status\":\"-100\", \"reply\":\"false\"}}";
  EXPECT_EQ(failure, Reply("{not json"));
  EXPECT_EQ(failure, Reply(""));
  EXPECT_EQ(failure, Take(bridge.HandleCall(NULL, &h2, "{}")));
  EXPECT_EQ(failure, Take(bridge.HandleCall(&h1, NULL, "{}")));
  EXPECT_EQ(failure, Take(bridge.HandleCall(&h1, &h2, NULL)));
  EXPECT_EQ(failure, Take(bridge.HandleTabEvent(&h1, &h2, "[", NULL, 0)));
  EXPECT_TRUE(library.calls.empty());
}

TEST_F(BridgeTest, TextResultsRawOrQuoted) {
  library.text_result = "{\"status\":\"0\",\"list\":[]}";
  library.text_length = static_cast<int>(std::strlen(library.text_result));
  EXPECT_EQ("{\"reply\":{\"status\":\"0\", \"reply\":{\"status\":\"0\",\"list\":[]}}}",
            Reply(Call("GetAppsStatusList", "[]")));
  // The handed-out buffer went back through MemFree once.
  EXPECT_EQ(1, library.freed);

  // Looks like JSON but is not: quoted, with the quote escaped; backslash stays single.
  library.text_result = "{\"a\\";
  library.text_length = 4;
  EXPECT_EQ("{\"reply\":{\"status\":\"0\", \"reply\":\"{\\\"a\\\"}}", Reply(Call("GetSerial", "[]")));

  library.text_result = "line1\nline2\r\t\"x\"";
  library.text_length = static_cast<int>(std::strlen(library.text_result));
  EXPECT_EQ("{\"reply\":{\"status\":\"0\", \"reply\":\"line1\\nline2\\r\\t\\\"x\\\"\"}}",
            Reply(Call("GetSerial", "[]")));

  // No buffer handed out: the code as text.
  library.text_result = NULL;
  // No buffer handed out, so the reply is GetText's return code as quoted text.
  EXPECT_EQ("{\"reply\":{\"status\":\"0\", \"reply\":\"8\"}}", Reply(Call("GetSerial", "[]")));
}

TEST_F(BridgeTest, InstallListJoinsStringArguments) {
  Reply(Call("ProcInstallApps", "[\"m1\", 3, \"m2\", null, \"\", \"m3\"]"));
  Reply(Call("ProcInstallApps", "[]"));
  Reply(Call("ProcInstallApps", "[\"\", \"m4\"]"));
  // A comma goes in front of a string only once the list is non-empty. So ["", "m4"] gives "m4",
  // while an empty string in the middle gives ",,"; non-strings are skipped.
  EXPECT_EQ((std::vector<std::string>{"Install(m1,m2,,m3)", "Install()", "Install(m4)"}), library.calls);
}

// With no library, every export call gives -300, while __tab_status__ gives -400 whatever its
// argument.
TEST_F(BridgeTest, NoLibraryGivesMinus300ButTabStatusStillMinus400) {
  bridge.OnLoad(kComHost, NULL);
  EXPECT_EQ("{\"reply\":{\"status\":\"0\", \"reply\":\"-300\"}}", Reply(Call("GetSerial", "[]")));
  EXPECT_EQ("{\"reply\":{\"status\":\"0\", \"reply\":\"-400\"}}", Reply(Call("__tab_status__", "[\"close\"]")));
  EXPECT_EQ("{\"reply\":{\"status\":\"0\", \"reply\":\"-400\"}}", Reply(Call("__tab_status__", "[\"open\"]")));
  EXPECT_EQ("{\"reply\":{\"status\":\"0\", \"reply\":\"-400\"}}", Reply(Call("__tab_status__", "[]")));
}

std::string TabEvent(const std::string& fname, const std::string& args) {
  return "{\"tabid\":\"t1\",\"exfunc\":{\"fname\":\"" + fname + "\",\"args\":" + args + "}}";
}

TEST_F(BridgeTest, TabEventsKeepCallbacksAndReleaseBrowserOnce) {
  int browser_object = 0;
  void* browser = &browser_object;
  // A successful tab event replies with status 0 and an empty text.
  const std::string ok = "{\"reply\":{\"status\":\"0\", \"reply\":\"\"}}";
  EXPECT_EQ(ok, Take(bridge.HandleTabEvent(&h1, &h2,
                                           TabEvent("new", "[{\"callbackid\":\"1\",\"callback\":\"f\"},"
                                                           "{\"callbackid\":\"2\",\"callback\":\"g\"}]")
                                               .c_str(),
                                           browser, 0)));
  // "new" took exactly one reference on the browser object.
  EXPECT_EQ(1, browsers.references[browser]);
  // "add": earlier ids stay, equal ids are overwritten; the browser is asked only once.
  Take(bridge.HandleTabEvent(&h1, &h2,
                             TabEvent("add", "[{\"callbackid\":\"2\",\"callback\":\"h\"},"
                                             "{\"callbackid\":\"\",\"callback\":\"x\"}]")
                                 .c_str(),
                             browser, 0));
  EXPECT_EQ(1, browsers.references[browser]);
  std::map<std::string, std::string> expected = {{"1", "f"}, {"2", "h"}};
  // The pair with an empty callbackid was dropped, and id 2 now holds h.
  EXPECT_EQ(expected, bridge.Callbacks().at("t1"));

  // "new" without valid pairs drops the tab's callbacks.
  Take(bridge.HandleTabEvent(&h1, &h2, TabEvent("new", "[{\"callbackid\":\"1\"}]").c_str(), browser, 0));
  EXPECT_EQ(0u, bridge.Callbacks().count("t1"));

  // Closing releases the reference exactly once, however often it is told.
  Reply(Call("__tab_status__", "[\"close\"]"));
  Reply(Call("__tab_status__", "[\"close\"]"));
  Reply(Call("__tab_status__", "[\"move\"]"));
  EXPECT_EQ(0, browsers.references[browser]);
  // After release the tab's entry stays, holding a null browser; .at would throw if it had been
  // erased.
  EXPECT_EQ(nullptr, bridge.Browsers().at("t1"));
}

TEST_F(BridgeTest, KeyFlagMakesTheObjectTheTabKey) {
  char key[] = "tab-key";
  // Passing 0x101 as the last argument makes the object pointer the tab key in place of the
  // request's tabid.
  Take(bridge.HandleTabEvent(&h1, &h2, TabEvent("new", "[{\"callbackid\":\"1\",\"callback\":\"f\"}]").c_str(),
                             key, 0x101));
  EXPECT_EQ(1u, bridge.Callbacks().count("tab-key"));
  EXPECT_EQ(0u, bridge.Callbacks().count("t1"));
  // The key text is never treated as a browser object.
  EXPECT_TRUE(browsers.references.empty());
}

// Before OnLoad, a tab event stores nothing. After OnLoad with kOtherHost, callbacks are kept but
// no browser reference is taken.
TEST_F(BridgeTest, TabEventsNeedOnLoadAndComModeForReferences) {
  Bridge fresh(&browsers);
  int object = 0;
  Take(fresh.HandleTabEvent(&h1, &h2, TabEvent("new", "[{\"callbackid\":\"1\",\"callback\":\"f\"}]").c_str(),
                            &object, 0));
  EXPECT_TRUE(fresh.Callbacks().empty());

  fresh.OnLoad(kOtherHost, &library);
  Take(fresh.HandleTabEvent(&h1, &h2, TabEvent("new", "[{\"callbackid\":\"1\",\"callback\":\"f\"}]").c_str(),
                            &object, 0));
  EXPECT_EQ(1u, fresh.Callbacks().count("t1"));
  EXPECT_TRUE(browsers.references.empty());
}

// How many more allocations FailingAllocator will refuse; at 0 it returns zero-filled memory.
int g_failures_left = 0;
void* FailingAllocator(size_t bytes) {
  if (g_failures_left > 0) {
    --g_failures_left;
    return NULL;
  }
  return std::calloc(1, bytes);
}

// Nine failures followed by success still gives a reply, while ten failures give NULL, so
// FormatReply tries exactly ten times.
TEST(FormatReply, RetriesAllocationTenTimes) {
  SetAllocatorHook(FailingAllocator);
  g_failures_left = 9;
  char* reply = FormatReply(3, "x", false);
  ASSERT_NE(nullptr, reply);
  EXPECT_STREQ("{\"reply\":{\"status\":\"3\", \"reply\":\"x\"}}", reply);
  PluginFree(reply);
  g_failures_left = 10;
  EXPECT_EQ(nullptr, FormatReply(3, "x", false));
  // Reset before the next case, so later allocations go through the normal path again.
  SetAllocatorHook(NULL);

  // The lowest int is written as -2147483647 - 1 because 2147483648 does not fit in an int. The
  // status must keep all its digits, and NULL text gives an empty reply string.
  reply = FormatReply(-2147483647 - 1, NULL, true);
  EXPECT_STREQ("{\"reply\":{\"status\":\"-2147483648\", \"reply\":\"\"}}", reply);
  PluginFree(reply);
}

}  // namespace
}  // namespace bridge
}  // namespace corvale
