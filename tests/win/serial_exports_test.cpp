// GetSerial, CheckStatus and the server URL's domain hash, through the real
// library against the registry and files of the test prefix.
#include <windows.h>

#include <nb30.h>

#include <gtest/gtest.h>

#include <cstring>

#include "core/serial.h"

#include "core/win/registry.h"
#include "tests/win/support/install_directory.h"
#include "tests/win/support/module_library.h"
#include "tests/win/support/test_paths.h"
#include "tests/win/support/test_server.h"

namespace corvale {
namespace {

using test_support::MessageBoxWatcher;
using test_support::ModuleLibrary;
using test_support::SeenBox;
using test_support::WaitForBoxes;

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

// The first NetBIOS adapter's hardware address, as the library reads it;
// false when no adapter answers.
bool FirstAdapterAddress(unsigned char address[6]) {
  LANA_ENUM adapters;
  std::memset(&adapters, 0, sizeof(adapters));
  NCB ncb;
  std::memset(&ncb, 0, sizeof(ncb));
  ncb.ncb_command = NCBENUM;
  ncb.ncb_buffer = reinterpret_cast<PUCHAR>(&adapters);
  ncb.ncb_length = sizeof(adapters);
  if (Netbios(&ncb) != NRC_GOODRET) return false;
  for (UCHAR i = 0; i < adapters.length && i < MAX_LANA; ++i) {
    std::memset(&ncb, 0, sizeof(ncb));
    ncb.ncb_command = NCBRESET;
    ncb.ncb_lana_num = adapters.lana[i];
    Netbios(&ncb);
    struct {
      ADAPTER_STATUS status;
      NAME_BUFFER names[30];
    } answer;
    std::memset(&answer, 0, sizeof(answer));
    std::memset(&ncb, 0, sizeof(ncb));
    ncb.ncb_command = NCBASTAT;
    ncb.ncb_lana_num = adapters.lana[i];
    std::memset(ncb.ncb_callname, ' ', NCBNAMSZ);
    ncb.ncb_callname[0] = '*';
    ncb.ncb_buffer = reinterpret_cast<PUCHAR>(&answer);
    ncb.ncb_length = sizeof(answer);
    if (Netbios(&ncb) != NRC_GOODRET) continue;
    std::memcpy(address, answer.status.adapter_address, 6);
    return true;
  }
  return false;
}

// A serial made from the adapter is a digest of its address: the page that
// asks for it cannot read the hardware address back. A serial already in
// the registry is handed out as it is.
TEST_F(SerialExportsTest, AdapterSerialDoesNotRevealTheAddress) {
  unsigned char address[6];
  if (!FirstAdapterAddress(address)) GTEST_SKIP() << "no NetBIOS adapter answers in this prefix";
  library.SetProperty("SITEID", "serialtest");
  std::string text;
  int length;
  bool touched;
  EXPECT_EQ(0, library.CallText("GetSerial", &text, &length, &touched));
  EXPECT_EQ(DeriveAdapterSerial(address), text);
  EXPECT_NE(FormatAdapterSerial(address), text);

  const std::string stored = FormatAdapterSerial(address);  // made by an earlier version
  ASSERT_EQ(0, RegWriteString(HKEY_LOCAL_MACHINE, kSerialKey, "", stored, 0));
  ModuleLibrary fresh;
  ASSERT_TRUE(fresh.Loaded());
  fresh.SetProperty("SITEID", "serialtest");
  EXPECT_EQ(0, fresh.CallText("GetSerial", &text, &length, &touched));
  EXPECT_EQ(stored, text);
}

class HttpSerialTest : public SerialExportsTest {};

TEST_F(HttpSerialTest, SerialServerAnswersWhenTheRegistryHasNone) {
  test_support::TestServer server;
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

// A serial path from the page with CR LF in it would put a header line of
// its own into the request: such a URL is never sent, and the serial comes
// from the next source.
TEST_F(HttpSerialTest, UrlWithControlBytesIsNeverSent) {
  test_support::TestServer server;
  std::string reason;
  ASSERT_TRUE(server.Load(&reason)) << reason;
  ASSERT_TRUE(server.WriteDocument("serial/crlf-probe.txt", "fedcba98-76543210\n"));
  library.SetProperty("SITEID", "serialtest");
  library.SetProperty("SKELLANADMINURL", server.Url("/").c_str());
  for (const char* path : {"serial/crlf-probe.txt\r\nX-Injected: 1", "serial/crlf-probe.txt\n", "serial/crlf\x7f-probe.txt",
                           "serial/crlf-probe.txt\tx"}) {
    library.SetProperty("SERIALPATH", path);
    std::string text;
    int length;
    bool touched;
    EXPECT_EQ(0, library.CallText("GetSerial", &text, &length, &touched));
    EXPECT_EQ(17u, text.size());
    EXPECT_NE("fedcba98-76543210", text);
  }
  EXPECT_EQ(std::string::npos, server.ReadAccessLog().find("crlf")) << server.ReadAccessLog();
}

// A server that trickles its answer a byte a second renews any receive
// time-out for ever; GetSerial holds every tab meanwhile, so the transfer
// has a deadline of its own (15 s) and the next source answers.
class FaultSerialTest : public SerialExportsTest {};

TEST_F(FaultSerialTest, TricklingSerialServerIsGivenUp) {
  test_support::FaultServer fault;
  std::string reason;
  ASSERT_TRUE(fault.Load(&reason)) << reason;
  library.SetProperty("SITEID", "serialtest");
  library.SetProperty("SKELLANADMINURL", fault.url().c_str());
  library.SetProperty("SERIALPATH", "trickle/serial.txt");
  std::string text;
  int length;
  bool touched;
  DWORD start = GetTickCount();
  EXPECT_EQ(0, library.CallText("GetSerial", &text, &length, &touched));
  DWORD elapsed = GetTickCount() - start;
  EXPECT_EQ(17u, text.size());
  EXPECT_NE(std::string::npos, fault.ReadRequests().find("/trickle/serial.txt"));
  // The trickle lasts five minutes; the deadline ends it after 15 s (the
  // margin is for a loaded machine, far below what the trickle would take).
  EXPECT_LT(elapsed, 60000u) << elapsed;
  EXPECT_GE(elapsed, 14000u) << elapsed;
}

class CheckStatusTest : public ::testing::Test {
 protected:
  int Check() const { return library.Export<CheckStatusFn>("CheckStatus")(); }
  ModuleLibrary library;
};

TEST_F(CheckStatusTest, ComparesInstalledLibraryWithServerVersion) {
  test_support::ScopedInstallDirectory install(test_support::BinaryDirectory());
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

  test_support::ScopedInstallDirectory nowhere("");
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
