// The module library loaded for real, its exports called by name as the
// bridge calls them; message boxes are read and dismissed by a watcher.
#include <windows.h>

#include <gtest/gtest.h>

#include "core/win/scoped_handles.h"
#include "module/module_api.h"
#include "tests/win/support/message_box_watcher.h"
#include "tests/win/support/test_paths.h"

namespace corvale {
namespace {

using test_support::MessageBoxWatcher;
using test_support::SeenBox;

// Fixture that loads the built library anew for each test and resolves its exports by name; the
// ScopedLibrary member keeps it loaded until the test ends.
class ModuleExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed load stops the test here, so no export lookup ever runs against a null module.
    library_.Reset(LoadLibraryA((test_support::BinaryDirectory() + "\\Corvale.dll").c_str()));
    ASSERT_TRUE(library_.Valid());
  }
  template <typename Fn>
  Fn Export(const char* name) {
    // GetProcAddress yields null for a name the library does not export, and the cast keeps it
    // null, so tests compare with nullptr.
    return reinterpret_cast<Fn>(GetProcAddress(library_.Get(), name));
  }
  // Waits until the watcher has seen `count` boxes.
  static std::vector<SeenBox> WaitForBoxes(MessageBoxWatcher* watcher, size_t count) {
    // Polls at most 200 times 10 ms, about two seconds, then returns whatever was seen; callers
    // still assert the count themselves.
    for (int i = 0; i < 200 && watcher->Seen().size() < count; ++i) Sleep(10);
    return watcher->Seen();
  }

  ScopedLibrary library_;
};

TEST_F(ModuleExportsTest, ExportsHaveUndecoratedNames) {
  EXPECT_NE(nullptr, Export<SetPropertyFn>("SetProperty"));
  EXPECT_NE(nullptr, Export<MemFreeFn>("MemFree"));
  // Decorated spellings, with a leading underscore or an argument byte count, must resolve to
  // nothing: only the bare name is exported.
  EXPECT_EQ(nullptr, Export<SetPropertyFn>("SetProperty@8"));
  EXPECT_EQ(nullptr, Export<SetPropertyFn>("_SetProperty@8"));
}

TEST_F(ModuleExportsTest, SetPropertyWithNullArgumentsReportsAndStoresNothing) {
  SetPropertyFn set_property = Export<SetPropertyFn>("SetProperty");
  MessageBoxWatcher watcher("Corvale");

  // Each call with a null argument returns 1 and raises one box; the boxes arrive in call order
  // and print a null as NULL.
  EXPECT_EQ(1, set_property(NULL, "x"));
  EXPECT_EQ(1, set_property("SITEID", NULL));
  EXPECT_EQ(1, set_property(NULL, NULL));
  std::vector<SeenBox> boxes = WaitForBoxes(&watcher, 3);
  ASSERT_EQ(3u, boxes.size());
  EXPECT_EQ("[1] : SetProperty : Invalid Param name[NULL] , value[x]", boxes[0].text);
  EXPECT_EQ("[1] : SetProperty : Invalid Param name[SITEID] , value[NULL]", boxes[1].text);
  EXPECT_EQ("[1] : SetProperty : Invalid Param name[NULL] , value[NULL]", boxes[2].text);
  EXPECT_TRUE(boxes[0].has_error_icon);
}

TEST_F(ModuleExportsTest, SetPropertyAcceptsAnyNameSilently) {
  SetPropertyFn set_property = Export<SetPropertyFn>("SetProperty");
  MessageBoxWatcher watcher("Corvale");
  EXPECT_EQ(0, set_property("", ""));
  EXPECT_EQ(0, set_property("SITEID", "s01"));
  EXPECT_EQ(0, set_property("SITEID", "s02"));
  EXPECT_EQ(0, set_property("any name", std::string(5000, 'v').c_str()));
  // Nothing is awaited here, so a fixed pause gives a late box time to appear before the empty
  // check.
  Sleep(100);
  EXPECT_TRUE(watcher.Seen().empty());
  Export<MemFreeFn>("MemFree")(NULL);
}

// Every export answers with an int, MemFree too (0: nothing to report).
TEST_F(ModuleExportsTest, MemFreeAnswersZero) {
  MemFreeFn mem_free = Export<MemFreeFn>("MemFree");
  EXPECT_EQ(0, mem_free(NULL));
}

// The message keeps 2047 characters of a longer text (2048 bytes with the
// terminating NUL); the value here alone is longer than that.
TEST_F(ModuleExportsTest, LongMessageKeepsItsFirst2047Characters) {
  SetPropertyFn set_property = Export<SetPropertyFn>("SetProperty");
  MessageBoxWatcher watcher("Corvale");
  const std::string value(3000, 'x');  // no "//": no domain hash
  // A 3000-character value returns 2 and raises one box whose text starts with that status in
  // brackets.
  EXPECT_EQ(2, set_property("SKELLANURL", value.c_str()));
  std::vector<SeenBox> boxes = WaitForBoxes(&watcher, 1);
  ASSERT_EQ(1u, boxes.size());
  // The whole text is the prefix, the 3000 characters and the closing quote, far over 2047, so the
  // cut falls inside the value and the closing never shows.
  const std::string whole = "[2] : SetProperty : 1 = MakeVerifyURLSignature( \"" + value + "\" )";
  EXPECT_EQ(2047u, boxes[0].text.size());
  EXPECT_EQ(whole.substr(0, 2047), boxes[0].text);
}

TEST_F(ModuleExportsTest, VersionResourceCarriesTheProductVersion) {
  std::string path = test_support::BinaryDirectory() + "\\Corvale.dll";
  DWORD ignored = 0;
  // Returns 0 when the file carries no version resource, which stops the test.
  DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> data(size);
  ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, &data[0]));
  char* text = NULL;
  UINT length = 0;
  // The block name is a language id followed by a code page, both in hex; a resource with another
  // language block fails this lookup.
  ASSERT_TRUE(VerQueryValueA(&data[0], "\\StringFileInfo\\041204b0\\ProductVersion",
                             reinterpret_cast<void**>(&text), &length));
  // Product and file version must both read the same string.
  EXPECT_STREQ("1.0.0.402", text);
  ASSERT_TRUE(VerQueryValueA(&data[0], "\\StringFileInfo\\041204b0\\FileVersion",
                             reinterpret_cast<void**>(&text), &length));
  EXPECT_STREQ("1.0.0.402", text);
}

}  // namespace
}  // namespace corvale
