// GetSerial, CheckStatus and the server URL's domain hash, through the real
// library against the registry and files of the test prefix.
#include <windows.h>

#include <gtest/gtest.h>

#include "core/win/registry.h"
#include "tests/win/support/install_directory.h"
#include "tests/win/support/module_library.h"
#include "tests/win/support/test_paths.h"
#include "tests/win/support/test_server.h"

namespace corvale {
namespace {

using testing::MessageBoxWatcher;
using testing::ModuleLibrary;
using testing::SeenBox;
using testing::WaitForBoxes;

const char kSerialKey[] = "Software\\Tovarel\\Corvale\\corvale\\serialtest";

class SerialExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(library.Loaded());
    RegDeleteTree(HKEY_LOCAL_MACHINE, kSerialKey, 0);
  }
  void TearDown() override { RegDeleteTree(HKEY_LOCAL_MACHINE, kSerialKey, 0); }
  ModuleLibrary library;
};

TEST_F(SerialExportsTest, WithoutSiteIdReportsAndLeavesOutputsAlone) {
  MessageBoxWatcher watcher("Corvale");
  std::string text;
  int length;
  bool touched;
  EXPECT_EQ(7, library.CallText("GetSerial", &text, &length, &touched));
  EXPECT_FALSE(touched);
  EXPECT_EQ(-1, length);
  std::vector<SeenBox> boxes = WaitForBoxes(&watcher, 1);
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("[7] : GetSerial : Not Exist Property( \"SITEID\" )", boxes[0].text);
}

TEST_F(SerialExportsTest, RegistrySerialIsTrimmedAndHandedOut) {
  ASSERT_EQ(0, RegWriteString(HKEY_LOCAL_MACHINE, kSerialKey, "", " 0123abcd-4567ef01\r\n", 0));
  library.SetProperty("SITEID", "serialtest");
  std::string text;
  int length;
  bool touched;
  EXPECT_EQ(0, library.CallText("GetSerial", &text, &length, &touched));
  EXPECT_EQ("0123abcd-4567ef01", text);
  EXPECT_EQ(17, length);
}

TEST_F(SerialExportsTest, InvalidRegistrySerialFallsThroughAndStaysStable) {
  // 16 characters: rejected; no server configured; the adapter or the
  // random fallback decides, and later calls hand out the same serial.
  ASSERT_EQ(0, RegWriteString(HKEY_LOCAL_MACHINE, kSerialKey, "", "0123abcd-4567ef0", 0));
  library.SetProperty("SITEID", "serialtest");
  std::string first, second;
  int length;
  bool touched;
  EXPECT_EQ(0, library.CallText("GetSerial", &first, &length, &touched));
  EXPECT_EQ(17u, first.size());
  EXPECT_EQ('-', first[8]);
  EXPECT_NE("0123abcd-4567ef0", first.substr(0, 16));
  EXPECT_EQ(0, library.CallText("GetSerial", &second, &length, &touched));
  EXPECT_EQ(first, second);
}

class HttpSerialTest : public SerialExportsTest {};

TEST_F(HttpSerialTest, SerialServerAnswersWhenTheRegistryHasNone) {
  testing::TestServer server;
  std::string reason;
  ASSERT_TRUE(server.Load(&reason)) << reason;
  ASSERT_TRUE(server.WriteDocument("serial/serialtest.txt", "fedcba98-76543210\n"));
  library.SetProperty("SITEID", "serialtest");
  library.SetProperty("SKELLANADMINURL", server.Url("/").c_str());
  library.SetProperty("SERIALPATH", "serial/serialtest.txt");
  std::string text;
  int length;
  bool touched;
  EXPECT_EQ(0, library.CallText("GetSerial", &text, &length, &touched));
  EXPECT_EQ("fedcba98-76543210", text);

  // A 404 page is no serial: the next source answers.
  library.SetProperty("SERIALPATH", "serial/missing.txt");
  EXPECT_EQ(0, library.CallText("GetSerial", &text, &length, &touched));
  EXPECT_EQ(17u, text.size());
  EXPECT_EQ(std::string::npos, text.find("404"));
}

class CheckStatusTest : public ::testing::Test {
 protected:
  int Check() const { return library.Export<CheckStatusFn>("CheckStatus")(); }
  ModuleLibrary library;
};

TEST_F(CheckStatusTest, ComparesInstalledLibraryWithServerVersion) {
  testing::ScopedInstallDirectory install(testing::BinaryDirectory());
  MessageBoxWatcher watcher("Corvale");
  const struct {
    const char* server;
    int expected;
  } cases[] = {
      {"1.0.0.402", 0}, {"1,0,0,402", 0}, {"1.0.0.403", 5}, {"1.1", 5}, {"1.0.0.401", 6}, {"Self_Check", 4},
  };
  for (const auto& c : cases) {
    library.SetProperty("SERVERVERSION", c.server);
    EXPECT_EQ(c.expected, Check()) << c.server;
  }
  Sleep(100);
  EXPECT_TRUE(watcher.Seen().empty());
}

TEST_F(CheckStatusTest, MissingServerVersionOrLibrary) {
  MessageBoxWatcher watcher("Corvale");
  EXPECT_EQ(3, Check());
  std::vector<SeenBox> boxes = WaitForBoxes(&watcher, 1);
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("[3] : SetProperty : Not Exist Property( \"SERVERVERSION\" )", boxes[0].text);

  testing::ScopedInstallDirectory nowhere("");
  library.SetProperty("SERVERVERSION", "1.0");
  EXPECT_EQ(4, Check());
}

TEST(DomainHashTest, ServerUrlWithoutSlashesIsReported) {
  ModuleLibrary library;
  MessageBoxWatcher watcher("Corvale");
  EXPECT_EQ(0, library.SetProperty("SKELLANURL", "http://127.0.0.1/modules/"));
  EXPECT_EQ(2, library.SetProperty("SKELLANURL", "no-slashes-here"));
  EXPECT_EQ(2, library.SetProperty("SKELLANURL", "http://host-without-path"));
  std::vector<SeenBox> boxes = WaitForBoxes(&watcher, 2);
  ASSERT_EQ(2u, boxes.size());
  EXPECT_EQ("[2] : SetProperty : 1 = MakeVerifyURLSignature( \"no-slashes-here\" )", boxes[0].text);
  EXPECT_EQ("[2] : SetProperty : 2 = MakeVerifyURLSignature( \"http://host-without-path\" )", boxes[1].text);
}

}  // namespace
}  // namespace corvale
