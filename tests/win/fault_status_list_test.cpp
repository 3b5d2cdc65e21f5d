// A server that misbehaves in every way we know of: each answer ends the
// status list with its failure code and report, and nothing waits longer
// than the downloader's own limits (ctest's time-out stands guard).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/envelope.h"
#include "tests/win/support/message_box_watcher.h"
#include "tests/win/support/module_library.h"
#include "tests/win/support/test_server.h"

namespace corvale {
namespace {

using test_support::MessageBoxWatcher;
using test_support::ModuleLibrary;
using test_support::SeenBox;

struct Fault {
  const char* path;
  const char* report;  // how the first box begins
  int outcome;         // the list's ErrCode
};

TEST(FaultServerStatusList, EveryMisbehaviourEndsInItsReport) {
  test_support::FaultServer fault_server;
  std::string reason;
  ASSERT_TRUE(fault_server.Load(&reason)) << reason;
  const std::string& server = fault_server.url();
  std::string hash;
  ASSERT_EQ(0, MakeVerifyURLSignature(server, &hash));

  const Fault faults[] = {
      {"close-mid-body", "  * ENC XML DownLoad Error\n  * URL : ", -7},
      {"status500", "  * ENC XML DownLoad Error\n  * URL : ", -7},
      {"redirect-loop", "  * ENC XML DownLoad Error\n  * URL : ", -7},
      {"short-length", "  * ENC XML Format Error\n  * URL : ", -8},
      {"garbage", "  * ENC XML Format Error\n  * URL : ", -8},
      {"huge", "  * ENC XML DownLoad Error\n  * URL : ", -7},  // the setup info stops at 4 MiB
      // 20 MiB took 17 s and 256 MB of the browser's process before the cap.
      {"big?mb=20", "  * ENC XML DownLoad Error\n  * URL : ", -7},
      // A byte a second renews every receive time-out; the setup info's own
      // deadline (60 s) ends it.
      {"trickle", "  * ENC XML DownLoad Error\n  * URL : ", -7},
      {"slow?ms=2000", "  * ENC XML Format Error\n  * URL : ", -8},
      // A server that stops sending mid-body is given up on after the
      // downloader's receive time-out, not waited for as long as it likes.
      {"stall", "  * ENC XML DownLoad Error\n  * URL : ", -7},
  };
  for (const Fault& fault : faults) {
    ModuleLibrary library;
    ASSERT_TRUE(library.Loaded());
    library.SetProperty("SKELLANURL", server.c_str());
    library.SetProperty("DOMAINHASH", hash.c_str());
    library.SetProperty("SITEID", "fault");
    library.SetProperty("SITEGUID", "{0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9}");
    library.SetProperty("BROWSERUSERAGENT", "Mozilla/5.0 (Windows NT 6.1) Chrome/120.0 Safari/537.36");
    library.SetProperty("BROWSERPLATFORM", "Win32");
    library.SetProperty("SETUPINFOPATH", fault.path);

    MessageBoxWatcher boxes("Corvale");
    std::string text;
    int length = 0;
    bool touched = false;
    EXPECT_EQ(10, library.CallText("GetAppsStatusList", &text, &length, &touched)) << fault.path;
    EXPECT_FALSE(touched) << fault.path;
    std::vector<SeenBox> seen = test_support::WaitForBoxes(&boxes, 2);
    ASSERT_EQ(2u, seen.size()) << fault.path;
    EXPECT_EQ(0u, seen[0].text.find(std::string(fault.report) + server + fault.path)) << seen[0].text.substr(0, 300);
    // However much the server sent, the report shows a bounded part of it.
    EXPECT_LT(seen[0].text.size(), 20000u) << fault.path;
    if (std::string(fault.path) == "big?mb=20") {
      EXPECT_NE(std::string::npos, seen[0].text.find("\n  * Error : 223")) << seen[0].text;  // ERROR_FILE_TOO_LARGE
    }
    if (std::string(fault.path) == "trickle") {
      EXPECT_NE(std::string::npos, seen[0].text.find("\n  * Error : 12002")) << seen[0].text;  // ERROR_INTERNET_TIMEOUT
    }
    EXPECT_EQ(0u, seen[1].text.find("[10] - ErrCode[" + std::to_string(fault.outcome) + "] : GetAppsStatusList"))
        << seen[1].text;
  }
}

}  // namespace
}  // namespace corvale
