// The install manager's dialog from end to end: the real CorvaleAdm.exe
// started with a parameter string as the library builds it, against a site
// sealed with the operator's tool and served by nginx, with the machine's
// registry deciding which modules are present. The test finds the dialog,
// reads its lists across the process boundary, presses its buttons, and
// reads the result the manager leaves for the library.
#include <windows.h>
#include <commctrl.h>
#include <process.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "admin/win/install_dialog_ids.h"
#include "core/envelope.h"
#include "core/hex_digest.h"
#include "core/sha256.h"
#include "core/text_util.h"
#include "core/url_encode.h"
#include "core/win/process_list.h"
#include "core/win/registry.h"
#include "core/win/wide_text.h"
#include "tests/win/support/test_files.h"
#include "tests/win/support/cabinet_writer.h"
#include "tests/win/support/child_process.h"
#include "tests/win/support/debug_output.h"
#include "tests/win/support/fixture_files.h"
#include "tests/win/support/install_dialog_driver.h"
#include "tests/win/support/install_directory.h"
#include "tests/win/support/message_box_watcher.h"
#include "tests/win/support/module_library.h"
#include "tests/win/support/running_program.h"
#include "tests/win/support/site_pins.h"
#include "tests/win/support/test_paths.h"
#include "tests/win/support/test_server.h"

namespace corvale {
namespace {

using test_support::Describe;
using test_support::kManagerDialogTitle;
using test_support::ManagerRun;
using test_support::MessageBoxWatcher;
using test_support::ReadRows;
using test_support::RemoteBlock;
using test_support::Row;
using test_support::SetTicked;
using test_support::WindowText;
using test_support::SeenBox;

const char kSiteGuid[] = "{5d1c7e2a-93b4-4f60-8a17-c2e4b6d8f0a1}";
const char kCaption[] = "CorvaleAdm";
const char kPresentClsid[] = "{D1A0B2C3-0000-4000-8000-0000000000A1}";
const char kMissingClsid[] = "{D1A0B2C3-0000-4000-8000-0000000000A2}";
const char kOtherMissingClsid[] = "{D1A0B2C3-0000-4000-8000-0000000000A3}";
// A setup program's module, found through the program its setup leaves at
// the path this key names (no process check).
const char kSlowSetupKey[] = "Software\\CorvaleTest\\SlowSetup";
const char kSlowSetupModule[] = "APPLICATION2:HKCU;Software\\CorvaleTest\\SlowSetup;Program;;RCN";
const char kUserAgent[] =
    "Mozilla/5.0 (Windows NT 6.1) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.6099.71 Safari/537.36";
const char kResultKeyPrefix[] = "Software\\Tovarel\\Corvale\\corvale\\Corvale";
const DWORD kPatience = 60000;

std::string SealDialogSite(const std::string& xml, const std::string& guid) {
  return test_support::SealSetupInfo(xml, guid, false, "dialog");
}

std::string Sha256Hex(const std::string& data) {
  SecretBytes digest;
  if (Sha256Digest(data.data(), data.size(), &digest) != 0) return std::string();
  return HexDigest(digest.data(), digest.size());
}

struct SiteModule {
  std::string name;
  std::string clsid;
  std::string must;
  std::string package;  // file name below pkg/
  bool served = true;    // the server has the package
  std::string hash;      // the declared digest; empty: the package's own
  std::string help_url;
  std::string content;   // the package's bytes; empty: "package of " + name
  std::string option;    // a setup program's parameters
  std::string url;       // where the package is; empty: pkg/<package> on the module server
};

std::string PackageOf(const SiteModule& module) {
  return module.content.empty() ? "package of " + module.name : module.content;
}

std::string PackageUrl(const SiteModule& module, const std::string& server) {
  return module.url.empty() ? server + "pkg/" + module.package : module.url;
}

std::string SetupInfoOf(const std::vector<SiteModule>& modules, const std::string& server) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"euc-kr\"?>\n<SetupInfo>\n";
  int id = 0;
  for (const SiteModule& module : modules) {
    std::string package = PackageOf(module);
    xml += "  <Module id=\"m" + std::to_string(++id) + "\" name=\"" + module.name +
           "\" version=\"1.2.3.4\" cab=\"" + PackageUrl(module, server) + "\" cab2=\"\" option=\"" + module.option + "\" must=\"" +
           module.must + "\" clsid=\"" + module.clsid + "\" hash=\"" +
           (module.hash.empty() ? Sha256Hex(package) : module.hash) + "\" helpurl=\"" + module.help_url + "\">\n"
           "    <Condition type=\"os\" version=\"windows[xp-]\" bit=\"32;64\"/>\n"
           "    <Condition type=\"browser\" version=\"chrome[60-]\" bit=\"32\" language=\"ko\"/>\n"
           "  </Module>\n";
  }
  return xml + "</SetupInfo>\n";
}

// A 24-bit bottom-up bitmap file of one colour.
std::string SolidBitmapFile(int width, int height, unsigned char red, unsigned char green, unsigned char blue) {
  int row = (width * 3 + 3) / 4 * 4;
  BITMAPFILEHEADER file = {};
  BITMAPINFOHEADER info = {};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof(file) + sizeof(info);
  file.bfSize = file.bfOffBits + row * height;
  info.biSize = sizeof(info);
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  std::string data(reinterpret_cast<const char*>(&file), sizeof(file));
  data.append(reinterpret_cast<const char*>(&info), sizeof(info));
  std::string line(row, '\0');
  for (int x = 0; x < width; ++x) {
    line[x * 3] = static_cast<char>(blue);
    line[x * 3 + 1] = static_cast<char>(green);
    line[x * 3 + 2] = static_cast<char>(red);
  }
  for (int y = 0; y < height; ++y) data += line;
  return data;
}

// A valid serial of its own for each site the tests name.
std::string SiteSerial(const std::string& site) {
  unsigned value = 2166136261u;
  for (char c : site) value = (value ^ static_cast<unsigned char>(c)) * 16777619u;
  char text[32];
  std::snprintf(text, sizeof(text), "%08x-%08x", value, value ^ 0x5a5a5a5au);
  return text;
}

std::string Encoded(const std::string& value) {
  std::string text;
  UrlEncode(value.data(), value.size(), &text);
  return text;
}

std::vector<std::string> Texts(const std::vector<SeenBox>& boxes) {
  std::vector<std::string> texts;
  for (const SeenBox& box : boxes) texts.push_back(box.text);
  return texts;
}

class HttpInstallDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    ASSERT_TRUE(server_.Load(&reason)) << reason;
    server_url_ = server_.Url("/dialog/");
    // A copy of the fixture control (version 1.2.3.4): removing the module
    // deletes the control's file.
    present_dll_ = test_support::BinaryDirectory() + "\\dialog_present.dll";
    ASSERT_TRUE(PlaceControl());
    const std::string& dll = present_dll_;
    ASSERT_EQ(0, RegWriteString(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kPresentClsid + "\\InprocServer32", "",
                                dll, 0));
    ASSERT_EQ(0, RegWriteString(HKEY_CURRENT_USER,
                                std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Ext\\Stats\\") +
                                    kPresentClsid + "\\iexplore\\AllowedDomains\\*",
                                "", "", 0));
    ASSERT_TRUE(server_.WriteDocument("log/setuplog", "OK"));
    // Packages are kept below the install folder while a run lasts.
    install_.reset(new test_support::ScopedInstallDirectory(test_support::BinaryDirectory()));
    request_number_ = 7100 + static_cast<int>(GetTickCount() % 1000);
    RegDeleteTree(HKEY_CURRENT_USER, ResultKey(), 0);
  }

  void TearDown() override {
    // A setup program a failed run left behind would hold the working folder.
    test_support::EndProgramsNamed("slow_setup.exe");
    RegDeleteTree(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kPresentClsid, 0);
    RegDeleteTree(HKEY_CURRENT_USER,
                  std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Ext\\Stats\\") + kPresentClsid, 0);
    RegDeleteTree(HKEY_CURRENT_USER, ResultKey(), 0);
    // What installing the controls wrote for Internet Explorer.
    for (const char* clsid : {kMissingClsid, kOtherMissingClsid}) {
      RegDeleteTree(HKEY_CURRENT_USER,
                    std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Ext\\Stats\\") + clsid, 0);
      RegDeleteTree(HKEY_LOCAL_MACHINE,
                    std::string("SOFTWARE\\Microsoft\\Code Store Database\\Distribution Units\\") + clsid, 0);
    }
    DeleteFileA(present_dll_.c_str());
    install_.reset();
    // The per-site serials the runs stored (never the Install key itself).
    for (const std::string& site : sites_) {
      if (site != "install") RegDeleteTree(HKEY_LOCAL_MACHINE, "Software\\Tovarel\\Corvale\\corvale\\" + site, 0);
    }
  }

  // (Re)places the present control's file; a removal deletes it.
  bool PlaceControl() const {
    return CopyFileA(testing_support::FixturePath("version_single.dll").c_str(), present_dll_.c_str(), FALSE) != 0;
  }

  std::string ResultKey() const { return kResultKeyPrefix + std::to_string(request_number_); }
  std::string Result() const { return RegReadString(HKEY_CURRENT_USER, ResultKey(), "", 0); }

  // Publishes the sealed setup info of `site` and a package per module.
  void Publish(const std::string& site, const std::vector<SiteModule>& modules) {
    std::string envelope = SealDialogSite(SetupInfoOf(modules, server_url_), kSiteGuid);
    ASSERT_FALSE(envelope.empty());
    ASSERT_TRUE(server_.WriteDocument("dialog/file/script/" + site + "_setupinfo.xml.enc", envelope));
    for (const SiteModule& module : modules) {
      if (!module.served || !module.url.empty()) continue;
      ASSERT_TRUE(server_.WriteDocument("dialog/pkg/" + module.package, PackageOf(module)));
    }
  }

  // The library's parameter string; `extra` pairs are appended as given.
  std::string Parameters(const std::string& site, const std::string& ui_type, const std::string& extra) {
    sites_.push_back(site);
    std::string hash;
    MakeVerifyURLSignature(server_url_, &hash);
    return "su=" + Encoded(site) + "&cu=" + Encoded(server_url_) + "&au=" + Encoded(server_.Url("/log/")) +
           "&bv=" + Encoded(kUserAgent) + "&bb=Win32&ui=" + ui_type + "&gu=" + Encoded(kSiteGuid) +
           "&clp=setuplog&dm=0&md=1&hoha=" + Encoded(hash) + "&sn=" + SiteSerial(site) + "&ocxv=1.0.0.402" + extra +
           "&rrn=" + std::to_string(request_number_);
  }

  // Presses a dialog button once no message box of the manager is open
  // and the dialog is enabled again (a click that reaches a dialog under a
  // modal box is lost; the dialog stays disabled for a moment after its box
  // has gone).
  static void Press(HWND dialog, int button) {
    DWORD pid = 0;
    GetWindowThreadProcessId(dialog, &pid);
    for (DWORD waited = 0;
         waited < kPatience && (test_support::FindMessageBox(kCaption, pid) != NULL || !IsWindowEnabled(dialog));
         waited += 50) {
      Sleep(50);
    }
    // What a click on an enabled button sends its dialog. BM_CLICK plays
    // the mouse through the button's capture, which the activation changes
    // around a closing box can cancel under Wine, losing the click.
    HWND control = GetDlgItem(dialog, button);
    if (!IsWindowEnabled(control)) return;
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(control));
  }

  // Waits until `ready` holds; false when the manager ended first or the
  // wait ran out.
  template <typename Ready>
  static bool WaitFor(ManagerRun* /*run*/, Ready ready) {
    for (DWORD waited = 0; waited < kPatience; waited += 100) {
      if (ready()) return true;
      Sleep(100);
    }
    return ready();
  }

  // Closes the dialog with its close button and waits for the result.
 public:
  void CloseDialog(ManagerRun* run, HWND dialog) { CloseAndResult(run, dialog); }

 protected:
  std::string CloseAndResult(ManagerRun* run, HWND dialog) {
    Press(dialog, IDC_CLOSE_BUTTON);
    if (!run->Ended(kPatience)) return "(still running)";
    return Result();
  }

  test_support::TestServer server_;
  std::string server_url_;
  std::string present_dll_;
  std::unique_ptr<test_support::ScopedInstallDirectory> install_;
  std::vector<std::string> sites_;
  int request_number_ = 0;
};

// The server check fails as the library's own check does (-6), so that
// the page is not told that the installation went well.
TEST_F(HttpInstallDialogTest, UntrustedServerIsNamedAndTheRunEndsAsCancelled) {
  MessageBoxWatcher boxes(kCaption, true);
  std::string parameters = Parameters("trust", "1", "");
  parameters.replace(parameters.find("&hoha=") + 6, 4, "AAAA");
  ManagerRun run(parameters);
  ASSERT_TRUE(run.Ended(kPatience));
  EXPECT_EQ("-6", Result());
  std::vector<std::string> texts = Texts(boxes.Seen());
  ASSERT_EQ(1u, texts.size());
  EXPECT_EQ("SkellanURL[" + server_url_ + "] Server's URL Is untrust !!", texts[0]);
  EXPECT_EQ(std::string::npos, server_.ReadAccessLog().find("trust_setupinfo")) << "nothing fetched from it";
}

// A setup info that cannot be had leaves both lists empty and the dialog
// open with its empty-list texts; the report goes to the setup log, which
// shows it to the user first. Closing then tells the library of the failure.
TEST_F(HttpInstallDialogTest, SetupInfoFailuresAreReportedAndLeaveTheListsEmpty) {
  std::string envelope = SealDialogSite(SetupInfoOf({{"Alpha", kMissingClsid, "Y", "a.dat"}}, server_url_), kSiteGuid);
  ASSERT_FALSE(envelope.empty());
  ASSERT_TRUE(server_.WriteDocument("dialog/file/script/wrongguid_setupinfo.xml.enc", envelope));
  std::string no_modules = SealDialogSite("<SetupInfo><Other/></SetupInfo>", kSiteGuid);
  ASSERT_FALSE(no_modules.empty());
  ASSERT_TRUE(server_.WriteDocument("dialog/file/script/nomodule_setupinfo.xml.enc", no_modules));
  std::string url_of = server_url_ + "file/script/";
  struct Case {
    std::string site;
    std::string guid;
    std::string result_text;
    std::string report_start;
    std::string result_code;
    std::string ui_type;
    std::string exit_result;  // as the library's own retrieval reports it
  } cases[] = {
      {"absent", kSiteGuid, "Cannot connect Skellan Server",
       "  * Error ENC XML DownLoad\n  * URL : " + url_of + "absent_setupinfo.xml.enc\n  * Error Code : 2", "0001",
       "1", "-7"},
      {"wrongguid", "{00000000-1111-2222-3333-444444444444}", "invalidate signature of enc-xml.",
       "  * Error ENC XML Format\n  * URL : " + url_of +
           "wrongguid_setupinfo.xml.enc\n  * SITEGUID : {00000000-1111-2222-3333-444444444444}\n"
           "  * DownLoaded : " + envelope + "\n  * Error Code : 15",
       "0015", "1", "-8"},
      {"nomodule", kSiteGuid, "invalidate format of dec-xml.",
       "  * Error ENC XML GetModule\n  * URL : " + url_of + "nomodule_setupinfo.xml.enc\n  * XML : <SetupInfo>",
       "0016", "1", "-9"},
      // An install-only dialog does not claim that everything is set up.
      {"absent", kSiteGuid, "Cannot connect Skellan Server",
       "  * Error ENC XML DownLoad\n  * URL : " + url_of + "absent_setupinfo.xml.enc\n  * Error Code : 2", "0001",
       "2", "-7"},
  };
  for (const Case& c : cases) {
    MessageBoxWatcher boxes(kCaption, true);
    std::string parameters = Parameters(c.site, c.ui_type, "");
    std::string::size_type guid = parameters.find("&gu=") + 4;
    parameters.replace(guid, parameters.find('&', guid) - guid, Encoded(c.guid));
    ManagerRun run(parameters);
    HWND dialog = run.Dialog();
    ASSERT_NE(nullptr, dialog) << c.site << " " << boxes.Seen().size() << "\n" << run.DebugText();
    EXPECT_NE(std::string::npos, run.DebugText().find("[Skellan] " + c.report_start)) << c.site;
    Sleep(500);  // a box that should not come has had its chance
    std::vector<std::string> texts = Texts(boxes.Seen());
    ASSERT_EQ(1u, texts.size()) << c.site;
    std::string expected = c.result_text + "\n" + c.report_start;
    EXPECT_EQ(expected, texts[0].substr(0, expected.size())) << c.site;
    std::string log = server_.ReadAccessLog();
    EXPECT_NE(std::string::npos, log.find("&cwURL=" + c.site + "&moduleName=&moduleVer=&resultCode=" + c.result_code))
        << c.site << "\n" << log;
    EXPECT_EQ(0, SendMessageW(GetDlgItem(dialog, IDC_INSTALL_LIST), LVM_GETITEMCOUNT, 0, 0));
    EXPECT_EQ(0, SendMessageW(GetDlgItem(dialog, IDC_UNINSTALL_LIST), LVM_GETITEMCOUNT, 0, 0));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_NO_ITEMS_TEXT)));
    EXPECT_EQ("No Setup Item", WindowText(GetDlgItem(dialog, IDC_NO_ITEMS_TEXT)));
    EXPECT_EQ(c.exit_result, CloseAndResult(&run, dialog)) << c.site;
  }
}

TEST_F(HttpInstallDialogTest, TypeOneListsBothWaysAndKeepsTheSiteSerial) {
  Publish("both", {{"AlphaControl", kPresentClsid, "N", "alpha.dat"},
                   {"BetaControl", kMissingClsid, "Y", "beta.dat"},
                   {"GammaControl", kOtherMissingClsid, "N", "gamma.dat"}});
  // The banner image, named relative to the module server.
  ASSERT_TRUE(server_.WriteDocument("dialog/img/title.bmp", SolidBitmapFile(60, 20, 200, 40, 40)));
  MessageBoxWatcher boxes(kCaption, true);
  ManagerRun run(Parameters("both", "1", "&nuiuc=1&tiu=img/title.bmp"));
  HWND dialog = run.Dialog();
  ASSERT_NE(nullptr, dialog);
  EXPECT_TRUE(WaitFor(&run, [&] { return run.DebugText().find("[Skellan] title image 60x20\n") != std::string::npos; }))
      << run.DebugText();
  EXPECT_EQ(2, SendMessageW(GetDlgItem(dialog, IDC_MODULE_TABS), TCM_GETITEMCOUNT, 0, 0));
  EXPECT_EQ("BetaControl|(must)|x\nGammaControl|Not installed|x\n",
            Describe(ReadRows(run.process(), GetDlgItem(dialog, IDC_INSTALL_LIST))));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_INSTALL_LIST)));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDC_UNINSTALL_LIST)));
  // The uninstall tab's "1" unticks only at start-up, and only when the tab
  // is shown then; it is not, so its rows stay ticked.
  EXPECT_EQ("AlphaControl|Installed|x\n", Describe(ReadRows(run.process(), GetDlgItem(dialog, IDC_UNINSTALL_LIST))));
  EXPECT_EQ(SiteSerial("both"), RegReadString(HKEY_LOCAL_MACHINE, "Software\\Tovarel\\Corvale\\corvale\\both", "", 0));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_INSTALL_BUTTON)));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, IDC_UNINSTALL_BUTTON)));

  // The down arrow takes the focus from anywhere in the dialog into the list.
  GUITHREADINFO focus = {};
  focus.cbSize = sizeof(focus);
  DWORD thread = GetWindowThreadProcessId(dialog, NULL);
  SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDC_CLOSE_BUTTON)), TRUE);
  ASSERT_TRUE(GetGUIThreadInfo(thread, &focus));
  EXPECT_EQ(GetDlgItem(dialog, IDC_CLOSE_BUTTON), focus.hwndFocus);
  PostMessageW(GetDlgItem(dialog, IDC_CLOSE_BUTTON), WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_TRUE(WaitFor(&run, [&] {
    return GetGUIThreadInfo(thread, &focus) && focus.hwndFocus == GetDlgItem(dialog, IDC_INSTALL_LIST);
  }));
  EXPECT_EQ("0", CloseAndResult(&run, dialog));
  EXPECT_TRUE(boxes.Seen().empty());
}

// The rows each UI type and selection parameter lists, in document order.
TEST_F(HttpInstallDialogTest, ListsFollowTheTypeAndTheSelectionParameters) {
  Publish("rules", {{"AlphaControl", kPresentClsid, "N", "alpha.dat"},
                    {"BetaControl", kMissingClsid, "Y", "beta.dat"},
                    {"GammaControl", kOtherMissingClsid, "N", "gamma.dat"}});
  struct Case {
    std::string ui_type;
    std::string extra;
    std::string install_rows;
    std::string uninstall_rows;
  } cases[] = {
      {"2", "&sui=1", "AlphaControl|Installed|x\nBetaControl|(must)|x\nGammaControl|Not installed|x\n", ""},
      {"3", "&sui=1", "",
       "AlphaControl|Installed|x\nBetaControl|Not installed|x\nGammaControl|Not installed|x\n"},
      {"2", "", "BetaControl|(must)|x\nGammaControl|Not installed|x\n", ""},
      {"3", "", "", "AlphaControl|Installed|x\n"},
      {"1", "&ias=M&idmi=GammaControl", "BetaControl|(must)|x\n", ""},
      {"1", "&ias=O", "GammaControl|Not installed|x\n", "AlphaControl|Installed|x\n"},
      {"1", "&idmi=GammaControl%20AlphaControl", "GammaControl|Not installed|x\n", "AlphaControl|Installed|x\n"},
      {"1", "&nuiic=1", "BetaControl|(must)|-\nGammaControl|Not installed|-\n", "AlphaControl|Installed|x\n"},
      {"1", "&nuiic=3", "BetaControl|(must)|-\nGammaControl|Not installed|-\n", "AlphaControl|Installed|x\n"},
      {"3", "&nuiuc=1", "", "AlphaControl|Installed|-\n"},
  };
  for (const Case& c : cases) {
    MessageBoxWatcher boxes(kCaption, true);
    ManagerRun run(Parameters("rules", c.ui_type, c.extra));
    HWND dialog = run.Dialog();
    ASSERT_NE(nullptr, dialog) << c.ui_type << c.extra;
    EXPECT_EQ(c.install_rows, Describe(ReadRows(run.process(), GetDlgItem(dialog, IDC_INSTALL_LIST))))
        << c.ui_type << c.extra;
    EXPECT_EQ(c.uninstall_rows, Describe(ReadRows(run.process(), GetDlgItem(dialog, IDC_UNINSTALL_LIST))))
        << c.ui_type << c.extra;
    EXPECT_FALSE(run.Ended(0));
    EXPECT_EQ("0", CloseAndResult(&run, dialog)) << c.ui_type << c.extra;
  }
}

// Single-purpose types with nothing to do say so and stay open; a site that
// asked for no "nothing to do" box gets none.
TEST_F(HttpInstallDialogTest, SinglePurposeTypesWithNothingToDo) {
  Publish("nothing", {{"AlphaControl", kPresentClsid, "N", "alpha.dat"},
                      {"BetaControl", kMissingClsid, "N", "beta.dat"}});
  struct Case {
    std::string ui_type;
    std::string extra;
    std::vector<std::string> boxes;
  } cases[] = {
      {"2", "&idmi=AlphaControl", {"All Items are setup."}},
      {"2", "&idmi=AlphaControl&cat=3", {}},
      {"2", "&idmi=AlphaControl&cat=1", {}},
      {"2", "&idmi=AlphaControl&cat=2", {"All Items are setup."}},  // 2 silences runs, not this
      {"3", "&idmi=BetaControl", {"All Items are uninstalled."}},
  };
  for (const Case& c : cases) {
    MessageBoxWatcher boxes(kCaption, true);
    ManagerRun run(Parameters("nothing", c.ui_type, c.extra));
    HWND dialog = run.Dialog();
    ASSERT_NE(nullptr, dialog) << c.ui_type << c.extra;
    EXPECT_TRUE(WaitFor(&run, [&] { return boxes.Seen().size() >= c.boxes.size(); }));
    Sleep(500);  // a box that should not come has had its chance
    EXPECT_EQ(c.boxes, Texts(boxes.Seen())) << c.ui_type << c.extra;
    EXPECT_EQ(1, SendMessageW(GetDlgItem(dialog, IDC_MODULE_TABS), TCM_GETITEMCOUNT, 0, 0));
    bool install_type = c.ui_type == "2";
    EXPECT_EQ(install_type, IsWindowVisible(GetDlgItem(dialog, IDC_INSTALL_BUTTON)) != FALSE);
    EXPECT_EQ(!install_type, IsWindowVisible(GetDlgItem(dialog, IDC_UNINSTALL_BUTTON)) != FALSE);
    EXPECT_EQ(install_type ? "No Setup Item" : "No Delete Item", WindowText(GetDlgItem(dialog, IDC_NO_ITEMS_TEXT)));
    EXPECT_FALSE(run.Ended(0)) << "the dialog stays open";
    EXPECT_EQ("0", CloseAndResult(&run, dialog));
  }
}

TEST_F(HttpInstallDialogTest, InstallRunsTheTickedRowsOnly) {
  Publish("install", {{"BetaControl", kMissingClsid, "Y", "beta.dat"},
                      {"GammaControl", kOtherMissingClsid, "N", "gamma.dat"}});
  MessageBoxWatcher boxes(kCaption, true);
  ManagerRun run(Parameters("install", "1", ""));
  HWND dialog = run.Dialog();
  ASSERT_NE(nullptr, dialog);
  HWND list = GetDlgItem(dialog, IDC_INSTALL_LIST);
  SetTicked(run.process(), list, 1, false);
  Press(dialog, IDC_INSTALL_BUTTON);
  ASSERT_TRUE(WaitFor(&run, [&] { return !boxes.Seen().empty(); }));
  EXPECT_EQ(std::vector<std::string>{"Setup completed."}, Texts(boxes.Seen()));
  EXPECT_EQ("BetaControl|install success|x\nGammaControl|Not installed|-\n",
            Describe(ReadRows(run.process(), list)));
  EXPECT_EQ("(1/1) BetaControl  -> Setup complete", WindowText(GetDlgItem(dialog, IDC_STATUS_LINE)));
  std::string log = server_.ReadAccessLog();
  EXPECT_NE(std::string::npos,
            log.find("&cwURL=install&moduleName=BetaControl&moduleVer=1%2E2%2E3%2E4&resultCode=0000"))
      << log;
  EXPECT_EQ(std::string::npos, log.find("moduleName=GammaControl"));
  // The site is called "install": its serial must not take the place of the
  // install folder, which shares the parent key with the per-site serials.
  EXPECT_EQ(test_support::BinaryDirectory(),
            RegReadString(HKEY_LOCAL_MACHINE, "Software\\Tovarel\\Corvale\\corvale\\Install", "", 0));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_INSTALL_BUTTON)));
  EXPECT_EQ("0", CloseAndResult(&run, dialog));
}

TEST_F(HttpInstallDialogTest, NothingTickedOrNothingListedAsksForASelection) {
  Publish("select", {{"AlphaControl", kPresentClsid, "N", "alpha.dat"},
                     {"BetaControl", kMissingClsid, "N", "beta.dat"}});
  MessageBoxWatcher boxes(kCaption, true);
  ManagerRun run(Parameters("select", "1", "&nuiic=1&idmi=BetaControl"));
  HWND dialog = run.Dialog();
  ASSERT_NE(nullptr, dialog);
  EXPECT_EQ("BetaControl|Not installed|-\n", Describe(ReadRows(run.process(), GetDlgItem(dialog, IDC_INSTALL_LIST))));
  Press(dialog, IDC_INSTALL_BUTTON);
  ASSERT_TRUE(WaitFor(&run, [&] { return boxes.Seen().size() >= 1; }));
  EXPECT_EQ(std::vector<std::string>{"please select install items."}, Texts(boxes.Seen()));
  boxes.Clear();
  // The uninstall list is empty: Alpha is filtered out by the module list.
  Press(dialog, IDC_UNINSTALL_BUTTON);
  ASSERT_TRUE(WaitFor(&run, [&] { return boxes.Seen().size() >= 2; }));
  EXPECT_EQ((std::vector<std::string>{"All Items are uninstalled.", "please select uninstall items."}),
            Texts(boxes.Seen()));
  EXPECT_EQ("0", CloseAndResult(&run, dialog));

  // The same pair on the install side: only the present Alpha is named. The
  // same watcher reads these boxes: a second one beside it would race it for
  // each box, and the one that presses OK first is the only one that sees it.
  boxes.Clear();
  ManagerRun install_run(Parameters("select", "1", "&idmi=AlphaControl"));
  dialog = install_run.Dialog();
  ASSERT_NE(nullptr, dialog);
  EXPECT_EQ("", Describe(ReadRows(install_run.process(), GetDlgItem(dialog, IDC_INSTALL_LIST))));
  Press(dialog, IDC_INSTALL_BUTTON);
  ASSERT_TRUE(WaitFor(&install_run, [&] { return boxes.Seen().size() >= 2; }));
  EXPECT_EQ((std::vector<std::string>{"All Items are setup.", "please select install items."}),
            Texts(boxes.Seen()));
  EXPECT_EQ("0", CloseAndResult(&install_run, dialog));
}

// The ticks each tab's rule sets: 0 and 1 only when the tab is shown at
// start-up, 2 and 3 every time it is shown; the select-all box ticks or
// unticks the list that is shown, and only that one.
TEST_F(HttpInstallDialogTest, TickRulesAcrossTabSwitchesAndSelectAll) {
  Publish("ticks", {{"AlphaControl", kPresentClsid, "N", "alpha.dat"},
                    {"BetaControl", kMissingClsid, "N", "beta.dat"},
                    {"GammaControl", kOtherMissingClsid, "N", "gamma.dat"}});
  struct Case {
    std::string extra;
    // Install rows, uninstall rows: at start; after ticking the first
    // install row by hand and showing the uninstall tab; after ticking or
    // unticking the uninstall row by hand and showing the install tab; after
    // showing the uninstall tab again.
    std::string start_install, start_uninstall;
    bool uninstall_tick;
    std::string shown_uninstall, shown_install, shown_uninstall_again;
  } cases[] = {
      {"&nuiic=1&nuiuc=3", "--", "x", true, "-", "x-", "-"},
      {"&nuiic=2&nuiuc=0", "xx", "x", false, "x", "xx", "-"},
      {"&nuiic=0&nuiuc=2", "xx", "x", false, "x", "x-", "x"},
  };
  auto ticks = [](const std::vector<Row>& rows) {
    std::string text;
    for (const Row& row : rows) text += row.ticked ? "x" : "-";
    return text;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    MessageBoxWatcher boxes(kCaption, true);
    ManagerRun run(Parameters("ticks", "1", c.extra));
    HWND dialog = run.Dialog();
    ASSERT_NE(nullptr, dialog);
    HWND install = GetDlgItem(dialog, IDC_INSTALL_LIST);
    HWND uninstall = GetDlgItem(dialog, IDC_UNINSTALL_LIST);
    HWND tabs = GetDlgItem(dialog, IDC_MODULE_TABS);
    auto lists_are = [&](const std::string& install_ticks, const std::string& uninstall_ticks) {
      return WaitFor(&run, [&] {
        return ticks(ReadRows(run.process(), install)) == install_ticks &&
               ticks(ReadRows(run.process(), uninstall)) == uninstall_ticks;
      });
    };
    // A click on a tab, as the user's: the tab control tells the dialog.
    auto show_tab = [&](int tab) {
      RemoteBlock block(run.process(), sizeof(RECT));
      RECT rect = {};
      SendMessageW(tabs, TCM_GETITEMRECT, tab, reinterpret_cast<LPARAM>(block.address()));
      block.Read(&rect, sizeof(rect));
      LPARAM point = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
      PostMessageW(tabs, WM_LBUTTONDOWN, MK_LBUTTON, point);
      PostMessageW(tabs, WM_LBUTTONUP, 0, point);
      return WaitFor(&run, [&] {
        return SendMessageW(tabs, TCM_GETCURSEL, 0, 0) == tab && IsWindowVisible(tab == 0 ? install : uninstall);
      });
    };
    EXPECT_TRUE(lists_are(c.start_install, c.start_uninstall)) << Describe(ReadRows(run.process(), install));
    SetTicked(run.process(), install, 0, true);
    SetTicked(run.process(), install, 1, false);
    ASSERT_TRUE(show_tab(1));
    EXPECT_TRUE(lists_are("x-", c.shown_uninstall)) << Describe(ReadRows(run.process(), uninstall));
    SetTicked(run.process(), uninstall, 0, c.uninstall_tick);
    ASSERT_TRUE(show_tab(0));
    EXPECT_TRUE(lists_are(c.shown_install, c.uninstall_tick ? "x" : "-")) << Describe(ReadRows(run.process(), install));
    ASSERT_TRUE(show_tab(1));
    EXPECT_TRUE(lists_are(c.shown_install, c.shown_uninstall_again)) << Describe(ReadRows(run.process(), uninstall));

    // Select all: the uninstall list is shown; the install list stays as it is.
    for (bool all : {true, false, true}) {
      SendDlgItemMessageW(dialog, IDC_SELECT_ALL, BM_SETCHECK, all ? BST_CHECKED : BST_UNCHECKED, 0);
      Press(dialog, IDC_SELECT_ALL);
      EXPECT_TRUE(lists_are(c.shown_install, all ? "x" : "-")) << all;
    }
    EXPECT_TRUE(boxes.Seen().empty());
    EXPECT_EQ("0", CloseAndResult(&run, dialog));
  }
}

// The "completealert" rows: "1" silences every completion box, "2" those of
// runs (finished or failed) but not "nothing to do", "3" only "nothing to
// do". A failed run still shows its failure notice and error report.
TEST_F(HttpInstallDialogTest, CompleteAlertSilencesItsRows) {
  SiteModule gamma = {"GammaControl", kOtherMissingClsid, "N", "gamma-absent.dat"};
  gamma.served = false;
  Publish("alert", {{"AlphaControl", kPresentClsid, "N", "alpha.dat"}, gamma});
  struct Case {
    std::string ui_type;
    std::string extra;
    int button;
    std::string final_status;  // of the first row once the run is over
    size_t boxes;              // failure notice and report come first
    std::string last_box;      // the completion box; empty: none
    bool ends_itself;
    std::string result;
  } cases[] = {
      {"1", "&cat=1", IDC_UNINSTALL_BUTTON, "uninstall success", 0, "", false, "10"},
      {"3", "&cat=2", IDC_UNINSTALL_BUTTON, "uninstall success", 0, "", false, "10"},
      {"1", "&cat=3", IDC_UNINSTALL_BUTTON, "uninstall success", 1, "Uninstall completed.", false, "10"},
      {"1", "&cat=1", IDC_INSTALL_BUTTON, "failed download", 2, "", false, "1"},
      {"2", "&cat=2", IDC_INSTALL_BUTTON, "failed download", 2, "", true, "1"},
      {"2", "&cat=3", IDC_INSTALL_BUTTON, "failed download", 3, "Setup completed.", true, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ui_type + c.extra + (c.button == IDC_INSTALL_BUTTON ? " install" : " uninstall"));
    ASSERT_TRUE(PlaceControl());
    MessageBoxWatcher boxes(kCaption, true);
    ManagerRun run(Parameters("alert", c.ui_type, c.extra));
    HWND dialog = run.Dialog();
    ASSERT_NE(nullptr, dialog);
    HWND list = GetDlgItem(dialog, c.button == IDC_INSTALL_BUTTON ? IDC_INSTALL_LIST : IDC_UNINSTALL_LIST);
    Press(dialog, c.button);
    if (c.ends_itself) {
      ASSERT_TRUE(run.Ended(kPatience));
      EXPECT_EQ(c.result, Result());
    } else {
      ASSERT_TRUE(WaitFor(&run, [&] {
        std::vector<Row> rows = ReadRows(run.process(), list);
        return !rows.empty() && rows[0].status == c.final_status;
      })) << Describe(ReadRows(run.process(), list));
      ASSERT_TRUE(WaitFor(&run, [&] { return IsWindowEnabled(GetDlgItem(dialog, c.button)) != FALSE; }));
    }
    if (c.boxes > 0) ASSERT_TRUE(WaitFor(&run, [&] { return boxes.Seen().size() >= c.boxes; }));
    Sleep(500);  // a box that should not come has had its chance
    std::vector<std::string> texts = Texts(boxes.Seen());
    ASSERT_EQ(c.boxes, texts.size());
    if (c.button == IDC_INSTALL_BUTTON) {
      EXPECT_EQ("Cannot download Plug-in Setup File", texts[0].substr(0, texts[0].find('\n')));
      EXPECT_EQ("The following error occurred during the installation", texts[1].substr(0, texts[1].find('\n')));
    }
    if (!c.last_box.empty()) EXPECT_EQ(c.last_box, texts.back());
    if (!c.ends_itself) {
      EXPECT_FALSE(run.Ended(0));
      EXPECT_EQ(c.result, CloseAndResult(&run, dialog));
    }
  }
}

// Completion by UI type: type 1 stays open after its run, type 3 shows the
// uninstall text; "completealert" 2 keeps a successful run silent.
TEST_F(HttpInstallDialogTest, CompletionOutcomesByType) {
  Publish("done", {{"AlphaControl", kPresentClsid, "N", "alpha.dat"},
                   {"BetaControl", kMissingClsid, "N", "beta.dat"}});
  struct Case {
    std::string ui_type;
    std::string extra;
    int button;
    std::vector<std::string> boxes;
    std::string status;
    std::string result;  // closing after the run leaves its outcome
  } cases[] = {
      {"1", "", IDC_UNINSTALL_BUTTON, {"Uninstall completed."}, "AlphaControl|uninstall success|x\n", "10"},
      {"3", "", IDC_UNINSTALL_BUTTON, {"Uninstall completed."}, "AlphaControl|uninstall success|x\n", "10"},
      {"2", "&cat=2", IDC_INSTALL_BUTTON, {}, "BetaControl|install success|x\n", "0"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(PlaceControl());
    MessageBoxWatcher boxes(kCaption, true);
    ManagerRun run(Parameters("done", c.ui_type, c.extra));
    HWND dialog = run.Dialog();
    ASSERT_NE(nullptr, dialog) << c.ui_type;
    HWND list = GetDlgItem(dialog, c.button == IDC_INSTALL_BUTTON ? IDC_INSTALL_LIST : IDC_UNINSTALL_LIST);
    Press(dialog, c.button);
    ASSERT_TRUE(WaitFor(&run, [&] { return Describe(ReadRows(run.process(), list)) == c.status; }))
        << c.ui_type << "\n" << Describe(ReadRows(run.process(), list));
    EXPECT_TRUE(WaitFor(&run, [&] { return IsWindowEnabled(GetDlgItem(dialog, c.button)) != FALSE; }));
    EXPECT_EQ(c.boxes, Texts(boxes.Seen())) << c.ui_type;
    EXPECT_FALSE(run.Ended(0));
    EXPECT_EQ(c.result, CloseAndResult(&run, dialog)) << c.ui_type;
  }
}

// The serial in the parameters comes from the page: it is kept for the site
// only when it is a valid serial, and a valid serial already kept is never
// replaced by another (a debug line says so).
TEST_F(HttpInstallDialogTest, SiteSerialIsKeptOnlyWhenValidAndNeverReplaced) {
  const std::string key = "Software\\Tovarel\\Corvale\\corvale\\serials";
  Publish("serials", {{"AlphaControl", kPresentClsid, "N", "alpha.dat"}});
  struct Case {
    const char* stored;  // before the run; null: no key
    const char* given;
    const char* kept;    // after the run
    const char* debug;   // a line the run writes, or ""
  } cases[] = {
      {nullptr, "not-a-serial", "", "[Skellan] site serial not stored: the serial given is not one"},
      {nullptr, "0123abcd-4567ef0", "", "[Skellan] site serial not stored: the serial given is not one"},
      {nullptr, "0123abcd-4567ef01", "0123abcd-4567ef01", ""},
      {"0123abcd-4567ef01", "89abcdef-01234567", "0123abcd-4567ef01",
       "[Skellan] site serial not stored: the site keeps the valid serial it has"},
      {"0123abcd-4567ef01\r\n", "89abcdef-01234567", "0123abcd-4567ef01\r\n",
       "[Skellan] site serial not stored: the site keeps the valid serial it has"},
      {"0123abcd-4567ef01", "0123abcd-4567ef01", "0123abcd-4567ef01", ""},
      {"broken", "89abcdef-01234567", "89abcdef-01234567", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stored ? c.stored : "(none)") + " / " + c.given);
    RegDeleteTree(HKEY_LOCAL_MACHINE, key, 0);
    if (c.stored != nullptr) ASSERT_EQ(0, RegWriteString(HKEY_LOCAL_MACHINE, key, "", c.stored, 0));
    MessageBoxWatcher boxes(kCaption, true);
    ManagerRun run(Parameters("serials", "1", "&sn=" + Encoded(c.given)));
    HWND dialog = run.Dialog();
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(c.kept, RegReadString(HKEY_LOCAL_MACHINE, key, "", 0));
    if (c.debug[0] != '\0') {
      EXPECT_NE(std::string::npos, run.DebugText().find(c.debug)) << run.DebugText();
    } else {
      EXPECT_EQ(std::string::npos, run.DebugText().find("site serial not stored")) << run.DebugText();
    }
    EXPECT_EQ("0", CloseAndResult(&run, dialog));
  }
  RegDeleteTree(HKEY_LOCAL_MACHINE, key, 0);
}

// Failed packages: each failure is told as it happens (the setup log's
// notice), then the error report lists them with their URLs; type 1 stays
// open, type 2 ends with the outcome. A help page offered in the report is
// opened once the user confirms.
TEST_F(HttpInstallDialogTest, FailuresAreReportedAndEndSinglePurposeRuns) {
  std::string marker = test_support::BinaryDirectory() + "\\help_page_opened.txt";
  std::string help = test_support::BinaryDirectory() + "\\help_page_marker.exe";
  SiteModule beta = {"BetaControl", kMissingClsid, "N", "beta.dat"};
  SiteModule gamma = {"GammaControl", kOtherMissingClsid, "N", "gamma-absent.dat"};
  gamma.served = false;
  SiteModule delta = {"DeltaControl", "{D1A0B2C3-0000-4000-8000-0000000000A4}", "N", "delta.dat"};
  delta.hash = Sha256Hex("another package");
  SiteModule helped = delta;
  helped.help_url = "http://help.example.test/corvale?module=delta";
  // The shell opens http pages with what the registry names; here the
  // marker program stands in for the browser.
  const std::string kHttpCommand = "http\\shell\\open\\command";
  const std::string browser = RegReadString(HKEY_CLASSES_ROOT, kHttpCommand, "", 0);
  ASSERT_EQ(0, RegWriteString(HKEY_CLASSES_ROOT, kHttpCommand, "", "\"" + help + "\" \"%1\"", 0));
  std::string pkg = server_url_ + "pkg/";
  std::string report = "The following error occurred during the installation\n"
                       "[GammaControl]  * Raise Error : [failed download]\n"
                       "  * DownLoad URL :\n    ** [" + pkg + "gamma-absent.dat]"
                       "[DeltaControl]  * Raise Error : [failed verify]\n"
                       "  * DownLoad URL :\n    ** [" + pkg + "delta.dat]";
  struct Case {
    std::string ui_type;
    SiteModule last;
    std::string report;
    bool ends_itself;
  } cases[] = {
      {"1", delta, report, false},
      {"2", delta, report, true},
      {"1", helped, report + "\n** ** The press of a [ok] button will open the Help page. ** **", false},
  };
  for (const Case& c : cases) {
    DeleteFileA(marker.c_str());
    Publish("fail", {beta, gamma, c.last});
    MessageBoxWatcher boxes(kCaption, true);
    ManagerRun run(Parameters("fail", c.ui_type, ""));
    HWND dialog = run.Dialog();
    ASSERT_NE(nullptr, dialog) << c.ui_type;
    HWND list = GetDlgItem(dialog, IDC_INSTALL_LIST);
    Press(dialog, IDC_INSTALL_BUTTON);
    ASSERT_TRUE(WaitFor(&run, [&] { return boxes.Seen().size() >= 4; })) << Describe(ReadRows(run.process(), list));
    std::vector<std::string> texts = Texts(boxes.Seen());
    EXPECT_EQ("Cannot download Plug-in Setup File", texts[0].substr(0, texts[0].find('\n'))) << texts[0];
    EXPECT_EQ("cannot verify install package.", texts[1]);
    EXPECT_EQ(c.report, texts[2]);
    EXPECT_EQ("Setup completed.", texts[3]);
    std::string log = server_.ReadAccessLog();
    EXPECT_NE(std::string::npos, log.find("moduleName=BetaControl&moduleVer=1%2E2%2E3%2E4&resultCode=0000"));
    EXPECT_NE(std::string::npos, log.find("moduleName=GammaControl&moduleVer=1%2E2%2E3%2E4&resultCode=0003"));
    EXPECT_NE(std::string::npos, log.find("moduleName=DeltaControl&moduleVer=1%2E2%2E3%2E4&resultCode=0017"));
    if (c.ends_itself) {
      EXPECT_TRUE(run.Ended(kPatience));
      EXPECT_EQ("1", Result());
    } else {
      EXPECT_EQ("BetaControl|install success|x\nGammaControl|failed download|x\nDeltaControl|failed verify|x\n",
                Describe(ReadRows(run.process(), list)));
      EXPECT_FALSE(run.Ended(500));
      EXPECT_EQ("1", CloseAndResult(&run, dialog));
    }
    bool help_offered = c.last.help_url.compare(0, 7, "http://") == 0;
    if (help_offered) EXPECT_TRUE(WaitFor(&run, [&] { return GetFileAttributesA(marker.c_str()) != INVALID_FILE_ATTRIBUTES; }));
    EXPECT_EQ(help_offered, GetFileAttributesA(marker.c_str()) != INVALID_FILE_ATTRIBUTES) << c.ui_type << "\n"
                                                                                            << run.DebugText();
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((test_support::BinaryDirectory() + "\\tovarel_temp").c_str()))
        << "the working folder goes with the run";
  }
  DeleteFileA(marker.c_str());
  RegWriteString(HKEY_CLASSES_ROOT, kHttpCommand, "", browser, 0);
}

// A help "URL" that is a program (on a share in the field) is never run by
// the elevated manager: the report shows it as text and offers no help page.
TEST_F(HttpInstallDialogTest, HelpThatIsNoWebPageIsShownAndNeverOpened) {
  std::string marker = test_support::BinaryDirectory() + "\\help_page_opened.txt";
  std::string help = test_support::BinaryDirectory() + "\\help_page_marker.exe";
  DeleteFileA(marker.c_str());
  SiteModule delta = {"DeltaControl", "{D1A0B2C3-0000-4000-8000-0000000000A4}", "N", "delta.dat"};
  delta.hash = Sha256Hex("another package");
  delta.help_url = help;
  Publish("helptext", {delta});
  MessageBoxWatcher boxes(kCaption, true);
  ManagerRun run(Parameters("helptext", "1", ""));
  HWND dialog = run.Dialog();
  ASSERT_NE(nullptr, dialog);
  Press(dialog, IDC_INSTALL_BUTTON);
  ASSERT_TRUE(WaitFor(&run, [&] { return boxes.Seen().size() >= 3; }));
  std::vector<std::string> texts = Texts(boxes.Seen());
  EXPECT_EQ("The following error occurred during the installation\n"
            "[DeltaControl]  * Raise Error : [failed verify]\n"
            "  * DownLoad URL :\n    ** [" + server_url_ + "pkg/delta.dat]"
            "  * Help (not opened) :\n    ** [" + help + "]",
            texts[1]);
  EXPECT_EQ("1", CloseAndResult(&run, dialog));
  Sleep(500);
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(marker.c_str()));
  DeleteFileA(marker.c_str());
}

// While a worker runs, closing the dialog would free the rows under it: the
// close is refused until the run has completed.
TEST_F(HttpInstallDialogTest, CloseWaitsForTheRunningWorker) {
  // The setup program runs for four seconds and leaves the program it
  // "installs": the module reads as installed once it has run.
  const std::string installed = test_support::BinaryDirectory() + "\\slow_setup_installed.exe";
  DeleteFileA(installed.c_str());
  RegWriteString(HKEY_CURRENT_USER, kSlowSetupKey, "Program", installed, 0);
  SiteModule slow = {"SlowSetup", kSlowSetupModule, "N", "slow_setup.exe"};
  slow.content = test_support::ReadWholeFile(testing_support::FixturePath("idle_program.exe"));
  ASSERT_FALSE(slow.content.empty());
  slow.option = "4 &quot;" + installed + "&quot;";  // the folder's name has blanks
  Publish("slow", {slow});
  MessageBoxWatcher boxes(kCaption, true);
  ManagerRun run(Parameters("slow", "1", ""));
  HWND dialog = run.Dialog();
  ASSERT_NE(nullptr, dialog);
  HWND list = GetDlgItem(dialog, IDC_INSTALL_LIST);
  Press(dialog, IDC_INSTALL_BUTTON);
  ASSERT_TRUE(WaitFor(&run, [&] { return ReadRows(run.process(), list)[0].status == "installing"; }))
      << Describe(ReadRows(run.process(), list));
  // The total bar counts the module at work: 1 x 100 / 1 while it installs.
  EXPECT_TRUE(WaitFor(&run, [&] {
    return ReadRows(run.process(), list)[0].status == "installing" &&
           SendMessageW(GetDlgItem(dialog, IDC_TOTAL_PROGRESS), PBM_GETPOS, 0, 0) == 100;
  })) << SendMessageW(GetDlgItem(dialog, IDC_TOTAL_PROGRESS), PBM_GETPOS, 0, 0);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_INSTALL_BUTTON)));
  EXPECT_EQ("(1/1) SlowSetup  -> Installing Module", WindowText(GetDlgItem(dialog, IDC_STATUS_LINE)));
  Press(dialog, IDC_CLOSE_BUTTON);
  ASSERT_TRUE(WaitFor(&run, [&] { return !boxes.Seen().empty(); })) << "the run goes on to its end";
  EXPECT_EQ(std::vector<std::string>{"Setup completed."}, Texts(boxes.Seen()));
  EXPECT_EQ("SlowSetup|install success|x\n", Describe(ReadRows(run.process(), list)));
  EXPECT_EQ("0", CloseAndResult(&run, dialog));
  DeleteFileA(installed.c_str());
  RegDeleteTree(HKEY_CURRENT_USER, kSlowSetupKey, 0);
}

// A control whose file cannot be deleted (this test holds it open) fails
// its removal: type 3 ends with 11, type 1 stays open and closes with it.
TEST_F(HttpInstallDialogTest, FailedRemovalEndsTypeThree) {
  Publish("removal", {{"AlphaControl", kPresentClsid, "N", "alpha.dat"}});
  std::string report = "The following error occurred during the installation\n"
                       "[AlphaControl]  * Raise Error : [failed uninstall]\n"
                       "  * DownLoad URL :\n    ** [" + server_url_ + "pkg/alpha.dat]";
  struct Case {
    std::string ui_type;
    std::string completion;
    bool ends_itself;
  } cases[] = {
      {"3", "Uninstall completed.", true},
      {"1", "Setup completed.", false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(PlaceControl());
    HANDLE held = CreateFileA(present_dll_.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    MessageBoxWatcher boxes(kCaption, true);
    ManagerRun run(Parameters("removal", c.ui_type, ""));
    HWND dialog = run.Dialog();
    ASSERT_NE(nullptr, dialog) << c.ui_type;
    HWND list = GetDlgItem(dialog, IDC_UNINSTALL_LIST);
    Press(dialog, IDC_UNINSTALL_BUTTON);
    ASSERT_TRUE(WaitFor(&run, [&] { return boxes.Seen().size() >= 3; })) << Describe(ReadRows(run.process(), list));
    std::vector<std::string> texts = Texts(boxes.Seen());
    EXPECT_EQ("UNINSTALL execute fail", texts[0]);
    EXPECT_EQ(report, texts[1]);
    EXPECT_EQ(c.completion, texts[2]);
    EXPECT_NE(std::string::npos,
              server_.ReadAccessLog().find("moduleName=AlphaControl&moduleVer=1%2E2%2E3%2E4&resultCode=0011"));
    if (c.ends_itself) {
      EXPECT_TRUE(run.Ended(kPatience));
      EXPECT_EQ("11", Result());
    } else {
      EXPECT_EQ("AlphaControl|failed uninstall|x\n", Describe(ReadRows(run.process(), list)));
      EXPECT_EQ("11", CloseAndResult(&run, dialog));
    }
    CloseHandle(held);
  }
}

// The same site with its packages on a server that misbehaves (see
// tests/fault_server): a package that cannot be had whole, or is not what
// the site declared, fails its own row only, nothing unverified runs, and
// what is already installed stays as it was.
class HttpFaultInstallDialogTest : public HttpInstallDialogTest {
 protected:
  void SetUp() override {
    HttpInstallDialogTest::SetUp();
    std::string reason;
    ASSERT_TRUE(fault_.Load(&reason)) << reason;
  }

  // The report that ends a run with failures, in row order.
  static std::string FailureReport(const std::vector<SiteModule>& failed, const std::vector<std::string>& statuses,
                                   const std::string& server) {
    std::string report = "The following error occurred during the installation\n";
    for (size_t i = 0; i < failed.size(); ++i) {
      report += "[" + failed[i].name + "]  * Raise Error : [" + statuses[i] + "]\n  * DownLoad URL :\n    ** [" +
                PackageUrl(failed[i], server) + "]";
    }
    return report;
  }

  // Waits (up to `patience` ms) for the box that ends an install run.
  static bool WaitForCompletion(MessageBoxWatcher* boxes, DWORD patience = kPatience) {
    for (DWORD waited = 0; waited < patience; waited += 100) {
      std::vector<std::string> texts = Texts(boxes->Seen());
      if (!texts.empty() && texts.back() == "Setup completed.") return true;
      Sleep(100);
    }
    return false;
  }

  void ExpectPresentControlUntouched() {
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(present_dll_.c_str()));
    EXPECT_EQ(present_dll_, RegReadString(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kPresentClsid +
                                                                  "\\InprocServer32", "", 0));
  }

  test_support::FaultServer fault_;
};

// The title image is the page's URL: it is fetched only once the window
// shows, on a thread of its own, for 10 s at most, and only a PNG, JPEG, GIF
// or BMP is decoded. A server trickling the image (a byte a second for five
// minutes) neither hides nor holds the dialog.
TEST_F(HttpFaultInstallDialogTest, TitleImageNeverHoldsTheDialog) {
  Publish("image", {{"AlphaControl", kPresentClsid, "N", "alpha.dat"}});
  std::string placeable_metafile("\xD7\xCD\xC6\x9A", 4);
  placeable_metafile += std::string(60, '\0');
  ASSERT_TRUE(server_.WriteDocument("dialog/img/title.wmf", placeable_metafile));
  struct Case {
    std::string image;
    const char* debug;  // the line that ends the image's load
  } cases[] = {
      {fault_.url() + "trickle/title.png", "[Dravo] WinInet End Download - failed deadline passed ["},
      {"img/title.wmf", "[Skellan] title image not decoded: not PNG, JPEG, GIF or BMP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    MessageBoxWatcher boxes(kCaption, true);
    ManagerRun run(Parameters("image", "1", "&tiu=" + Encoded(c.image)));
    HWND dialog = run.Dialog();
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ("AlphaControl|Installed|x\n", Describe(ReadRows(run.process(), GetDlgItem(dialog, IDC_UNINSTALL_LIST))));
    if (c.image.find("trickle") != std::string::npos) {
      // Shown while the image is still on its way.
      EXPECT_EQ(std::string::npos, run.DebugText().find(c.debug)) << run.DebugText();
    }
    EXPECT_TRUE(WaitFor(&run, [&] { return run.DebugText().find(c.debug) != std::string::npos; })) << run.DebugText();
    // Nothing was decoded and drawn.
    std::string text = run.DebugText();
    size_t at = text.find("[Skellan] title image ");
    EXPECT_TRUE(at == std::string::npos || text.compare(at, 33, "[Skellan] title image not decoded") == 0) << text;
    EXPECT_EQ("0", CloseAndResult(&run, dialog));
  }
  EXPECT_NE(std::string::npos, fault_.ReadRequests().find("/trickle/title.png"));
}

TEST_F(HttpFaultInstallDialogTest, EachBrokenPackageFailsItsRowAndTheRunGoesOn) {
  // Every broken package claims the digest of a real setup program; each is
  // an .exe, so that running it unverified would be possible.
  const std::string declared = Sha256Hex(test_support::ReadWholeFile(testing_support::FixturePath("idle_program.exe")));
  ASSERT_EQ(64u, declared.size());
  struct Broken {
    const char* fault;   // the fault server's path
    const char* status;  // the row's status when the run has ended
    const char* log;     // the setup log's result code
  } broken[] = {
      {"close-mid-body", "failed download", "0003"},
      {"status500", "failed download", "0003"},
      {"redirect-loop", "failed download", "0003"},
      {"short-length", "failed verify", "0017"},  // the first ten bytes as if whole
      {"garbage", "failed verify", "0017"},
      {"huge", "failed verify", "0017"},
      {"slow", "failed verify", "0017"},  // three seconds late, then not the package
      {"stall", "failed download", "0003"},  // given up after the receive time-out
  };
  std::vector<SiteModule> modules = {{"AlphaControl", kPresentClsid, "N", "alpha.dat"}};
  std::vector<SiteModule> failed;
  std::vector<std::string> statuses;
  std::string rows;
  int number = 0;
  for (const Broken& b : broken) {
    char clsid[64];
    std::snprintf(clsid, sizeof(clsid), "{D1A0B2C3-0000-4000-8000-0000000000B%d}", ++number);
    SiteModule module = {std::string("Broken-") + b.fault, clsid, "N", ""};
    module.url = fault_.url() + b.fault + "/broken_setup_" + std::to_string(number) + ".exe";
    module.hash = declared;
    modules.push_back(module);
    failed.push_back(module);
    statuses.push_back(b.status);
    rows += module.name + "|" + b.status + "|x\n";
    if (number == 3) {
      // A sound package between the broken ones is installed all the same.
      modules.push_back({"BetaControl", kMissingClsid, "N", "beta.dat"});
      rows += "BetaControl|install success|x\n";
    }
  }
  modules.push_back({"GammaControl", kOtherMissingClsid, "N", "gamma.dat"});
  rows += "GammaControl|install success|x\n";
  Publish("broken", modules);

  MessageBoxWatcher boxes(kCaption, true);
  ManagerRun run(Parameters("broken", "1", ""));
  HWND dialog = run.Dialog();
  ASSERT_NE(nullptr, dialog);
  HWND list = GetDlgItem(dialog, IDC_INSTALL_LIST);
  Press(dialog, IDC_INSTALL_BUTTON);
  // The stalled download alone takes the 30 s receive time-out.
  ASSERT_TRUE(WaitForCompletion(&boxes, 180000)) << Describe(ReadRows(run.process(), list));
  EXPECT_EQ(rows, Describe(ReadRows(run.process(), list)));
  std::vector<std::string> texts = Texts(boxes.Seen());
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(FailureReport(failed, statuses, server_url_), texts[texts.size() - 2]);

  std::string log = server_.ReadAccessLog();
  for (size_t i = 0; i < failed.size(); ++i) {
    EXPECT_NE(std::string::npos, log.find("moduleName=" + Encoded(failed[i].name) +
                                          "&moduleVer=1%2E2%2E3%2E4&resultCode=" + broken[i].log))
        << failed[i].name << "\n" << log;
  }
  for (const char* good : {"BetaControl", "GammaControl"}) {
    EXPECT_NE(std::string::npos,
              log.find(std::string("moduleName=") + good + "&moduleVer=1%2E2%2E3%2E4&resultCode=0000"));
  }
  std::string requests = fault_.ReadRequests();
  for (const Broken& b : broken) EXPECT_NE(std::string::npos, requests.find(std::string("/") + b.fault)) << b.fault;
  // Nothing unverified was kept or run; the installed control is as it was.
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((test_support::BinaryDirectory() + "\\tovarel_temp").c_str()));
  for (int i = 1; i <= number; ++i) {
    EXPECT_FALSE(IsProcessRunning(test_support::BinaryDirectory() + "\\tovarel_temp\\broken_setup_" + std::to_string(i) +
                                  ".exe"));
  }
  EXPECT_EQ("AlphaControl|Installed|x\n", Describe(ReadRows(run.process(), GetDlgItem(dialog, IDC_UNINSTALL_LIST))));
  ExpectPresentControlUntouched();
  EXPECT_EQ("1", CloseAndResult(&run, dialog));
}

// No working folder can be made (a file has its name; a full or read-only
// disk fails the same way): every row fails without a download, the file
// stays, and the run ends normally with its report.
TEST_F(HttpFaultInstallDialogTest, NoWorkingFolderFailsEveryRowAndKeepsWhatIsThere) {
  const std::string blocker = test_support::BinaryDirectory() + "\\tovarel_temp";
  ASSERT_TRUE(test_support::WriteWholeFile(blocker, "someone's file"));
  std::vector<SiteModule> modules = {{"BetaControl", kMissingClsid, "N", "beta.dat"},
                                     {"GammaControl", kOtherMissingClsid, "N", "gamma.dat"}};
  Publish("nofolder", modules);
  MessageBoxWatcher boxes(kCaption, true);
  const size_t log_before = server_.ReadAccessLog().size();
  ManagerRun run(Parameters("nofolder", "1", ""));
  HWND dialog = run.Dialog();
  ASSERT_NE(nullptr, dialog);
  HWND list = GetDlgItem(dialog, IDC_INSTALL_LIST);
  Press(dialog, IDC_INSTALL_BUTTON);
  bool completed = WaitForCompletion(&boxes);
  std::string left = test_support::ReadWholeFile(blocker);
  DeleteFileA(blocker.c_str());
  ASSERT_TRUE(completed) << Describe(ReadRows(run.process(), list));
  EXPECT_EQ("BetaControl|failed install|x\nGammaControl|failed install|x\n", Describe(ReadRows(run.process(), list)));
  EXPECT_EQ((std::vector<std::string>{FailureReport(modules, {"failed install", "failed install"}, server_url_),
                                      "Setup completed."}),
            Texts(boxes.Seen()));
  EXPECT_EQ("someone's file", left);
  EXPECT_EQ(std::string::npos, server_.ReadAccessLog().find("/dialog/pkg/", log_before));
  ExpectPresentControlUntouched();
  EXPECT_EQ("1", CloseAndResult(&run, dialog));
}

// A package server that sends the headers and then closes the connection,
// for every request: each row fails at once (no row waits for the 30 s
// receive time-out, so three rows end well within the patience of one
// minute), and the run completes with its report. With a length announced
// the download is cut short; without one the empty body is no package.
TEST_F(HttpFaultInstallDialogTest, ServerClosingAfterTheHeadersFailsEachRowAtOnce) {
  const std::string declared = Sha256Hex(test_support::ReadWholeFile(testing_support::FixturePath("idle_program.exe")));
  const struct {
    const char* name;
    const char* path;
    const char* status;
  } rows[] = {
      {"Cut-One", "close-after-headers/cut_one.exe", "failed download"},
      {"Cut-Two", "close-after-headers/cut_two.cab", "failed download"},
      {"Bare", "close-after-headers/bare.exe?bare", "failed verify"},
  };
  std::vector<SiteModule> modules;
  std::vector<SiteModule> failed;
  std::vector<std::string> statuses;
  std::string expected;
  int number = 0;
  for (const auto& row : rows) {
    char clsid[64];
    std::snprintf(clsid, sizeof(clsid), "{D1A0B2C3-0000-4000-8000-0000000000C%d}", ++number);
    SiteModule module = {row.name, clsid, "N", ""};
    module.url = fault_.url() + row.path;
    module.hash = declared;
    modules.push_back(module);
    failed.push_back(module);
    statuses.push_back(row.status);
    expected += std::string(row.name) + "|" + row.status + "|x\n";
  }
  Publish("closing", modules);

  MessageBoxWatcher boxes(kCaption, true);
  ManagerRun run(Parameters("closing", "1", ""));
  HWND dialog = run.Dialog();
  ASSERT_NE(nullptr, dialog);
  HWND list = GetDlgItem(dialog, IDC_INSTALL_LIST);
  Press(dialog, IDC_INSTALL_BUTTON);
  ASSERT_TRUE(WaitForCompletion(&boxes)) << Describe(ReadRows(run.process(), list));
  EXPECT_EQ(expected, Describe(ReadRows(run.process(), list)));
  std::vector<std::string> texts = Texts(boxes.Seen());
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(FailureReport(failed, statuses, server_url_), texts[texts.size() - 2]);
  std::string requests = fault_.ReadRequests();
  for (const auto& row : rows) EXPECT_NE(std::string::npos, requests.find(row.path)) << row.path;
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((test_support::BinaryDirectory() + "\\tovarel_temp").c_str()));
  EXPECT_EQ("1", CloseAndResult(&run, dialog));
}

// A setup program that never ends is ended at the machine's wait limit
// (here 3 s): its row fails, the next row is installed, the run completes.
TEST_F(HttpFaultInstallDialogTest, SetupProgramThatNeverEndsIsEndedAtTheLimit) {
  const char kPolicyKey[] = "Software\\Tovarel\\Corvale\\corvale";
  ASSERT_EQ(0, RegWriteDword(kPolicyKey, "SetupProgramWaitSeconds", 3, 32));
  const std::string started = test_support::BinaryDirectory() + "\\hang_setup_started.txt";
  DeleteFileA(started.c_str());
  SiteModule hang = {"HangSetup", kOtherMissingClsid, "N", "hang_setup.exe"};
  hang.content = test_support::ReadWholeFile(testing_support::FixturePath("idle_program.exe"));
  ASSERT_FALSE(hang.content.empty());
  hang.option = "3600 &quot;" + started + "&quot;";  // the folder's name has blanks
  Publish("hang", {hang, {"BetaControl", kMissingClsid, "N", "beta.dat"}});

  MessageBoxWatcher boxes(kCaption, true);
  ManagerRun run(Parameters("hang", "1", ""));
  HWND dialog = run.Dialog();
  HWND list = dialog != NULL ? GetDlgItem(dialog, IDC_INSTALL_LIST) : NULL;
  if (dialog != NULL) Press(dialog, IDC_INSTALL_BUTTON);
  bool completed = dialog != NULL && WaitForCompletion(&boxes);
  const std::string program = test_support::BinaryDirectory() + "\\tovarel_temp\\hang_setup.exe";
  const bool still_running = IsProcessRunning(program);
  test_support::EndProgramsNamed("hang_setup.exe");
  RegDeleteValue(kPolicyKey, "SetupProgramWaitSeconds", 32);
  ASSERT_NE(nullptr, dialog);
  ASSERT_TRUE(completed) << Describe(ReadRows(run.process(), list));
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(started.c_str())) << "the setup program never ran";
  EXPECT_FALSE(still_running);
  EXPECT_EQ("HangSetup|failed install|x\nBetaControl|install success|x\n", Describe(ReadRows(run.process(), list)));
  EXPECT_NE(std::string::npos, run.DebugText().find("[Skellan] setup program still running after 3 s, ended"))
      << run.DebugText();
  EXPECT_EQ("1", CloseAndResult(&run, dialog));
  DeleteFileA(started.c_str());
}

// The working folder on a disk that is nearly full (a 2 MiB disk mapped as
// a drive of the prefix, see tests/fault_server/small_disk.sh): the package
// that does not fit fails while its file is written and its
// partial file is deleted, so the next package, which fits, is installed.
// What was on the disk before stays, and nothing of the run is left.
class HttpFaultFullDiskTest : public HttpFaultInstallDialogTest {
 protected:
  void SetUp() override {
    HttpFaultInstallDialogTest::SetUp();
    const char* dir = std::getenv("CORVALE_SMALL_DISK");
    if (dir == NULL) GTEST_SKIP() << "CORVALE_SMALL_DISK is not set: run through ctest (fixture smalldisk_server)";
    std::string unix_dir = dir;
    std::string reason = test_support::ReadWholeFile("Z:" + ReplaceAll(unix_dir, "/", "\\") + "\\reason");
    std::string drive = test_support::ReadWholeFile("Z:" + ReplaceAll(unix_dir, "/", "\\") + "\\drive");
    if (drive.size() < 2) GTEST_SKIP() << (reason.empty() ? std::string("no small disk") : reason);
    drive_ = drive.substr(0, 2);
  }
  std::string drive_;
};

TEST_F(HttpFaultFullDiskTest, PackageThatDoesNotFitFailsAndTheNextIsInstalled) {
  const std::string install = drive_ + "\\Corvale Install";
  CreateDirectoryA(install.c_str(), NULL);
  // The fixture's value goes back first, or it would be put back over this one.
  install_.reset();
  install_.reset(new test_support::ScopedInstallDirectory(install));
  // Leave 192 KiB free: the first package (1 MiB) cannot fit, the second
  // (16 KiB) can once the first one's partial file is gone.
  ULARGE_INTEGER free_bytes;
  ASSERT_TRUE(GetDiskFreeSpaceExA((drive_ + "\\").c_str(), &free_bytes, NULL, NULL));
  ASSERT_GT(free_bytes.QuadPart, 512u * 1024u);
  const std::string filler_path = drive_ + "\\someone's files.bin";
  const std::string filler(static_cast<size_t>(free_bytes.QuadPart - 192 * 1024), 'f');
  ASSERT_TRUE(test_support::WriteWholeFile(filler_path, filler));
  SiteModule big = {"BigPackage", kMissingClsid, "N", "big.dat"};
  big.content = std::string(1024 * 1024, 'b');
  SiteModule small = {"SmallPackage", kOtherMissingClsid, "N", "small.dat"};
  small.content = std::string(16 * 1024, 's');
  Publish("fulldisk", {big, small});

  MessageBoxWatcher boxes(kCaption, true);
  ManagerRun run(Parameters("fulldisk", "1", ""));
  HWND dialog = run.Dialog();
  HWND list = dialog != NULL ? GetDlgItem(dialog, IDC_INSTALL_LIST) : NULL;
  if (dialog != NULL) Press(dialog, IDC_INSTALL_BUTTON);
  const bool completed = dialog != NULL && WaitForCompletion(&boxes);
  const std::string rows = dialog != NULL ? Describe(ReadRows(run.process(), list)) : std::string();
  const std::string result = dialog != NULL ? CloseAndResult(&run, dialog) : std::string();
  const std::string left = test_support::ReadWholeFile(filler_path);
  ULARGE_INTEGER free_after;
  free_after.QuadPart = 0;
  GetDiskFreeSpaceExA((drive_ + "\\").c_str(), &free_after, NULL, NULL);
  const DWORD working = GetFileAttributesA((install + "\\tovarel_temp").c_str());
  DeleteFileA(filler_path.c_str());
  install_.reset();
  RemoveDirectoryA(install.c_str());

  ASSERT_NE(nullptr, dialog);
  ASSERT_TRUE(completed) << rows;
  EXPECT_EQ("BigPackage|failed download|x\nSmallPackage|install success|x\n", rows);
  // The write into the file failed, not any other step: ERROR_DISK_FULL
  // (112), or a write that stopped short at the disk's end, which Wine
  // reports as success with fewer bytes and the downloader as
  // ERROR_WRITE_FAULT (29).
  const std::string debug = run.DebugText();
  EXPECT_TRUE(debug.find("failed WriteFile [112]") != std::string::npos ||
              debug.find("failed WriteFile [29]") != std::string::npos)
      << debug;
  std::vector<std::string> texts = Texts(boxes.Seen());
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(FailureReport({big}, {"failed download"}, server_url_), texts[texts.size() - 2]);
  EXPECT_TRUE(left == filler) << "the disk's earlier file changed (" << left.size() << " bytes)";
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, working) << "the working folder was left";
  EXPECT_GE(free_after.QuadPart + 4096, 192u * 1024u) << "the run left something on the disk";
  EXPECT_EQ("1", result);
}

struct LibraryInstall {
  const test_support::ModuleLibrary* library;
  int result;
};

unsigned __stdcall RunLibraryInstall(void* call) {
  LibraryInstall* install = static_cast<LibraryInstall*>(call);
  install->result = install->library->Export<InstallFn>("ProcInstallApps")(NULL);
  return 0;
}

// The install manager's dialog, whichever process shows it.
HWND AnyManagerDialog(DWORD* pid) {
  for (DWORD waited = 0; waited < kPatience; waited += 100) {
    HWND window = FindWindowW(NULL, kManagerDialogTitle);
    if (window != NULL && IsWindowVisible(window)) {
      GetWindowThreadProcessId(window, pid);
      return window;
    }
    Sleep(100);
  }
  return NULL;
}

// The manager killed while a setup program runs: the page's call ends with
// 12 and the library's notice, and the next call installs the module.
TEST_F(HttpFaultInstallDialogTest, ManagerKilledMidInstallThenTheNextRunSucceeds) {
  // The setup program runs for three seconds and leaves a mark once it
  // runs: killing the manager while it is still starting its program can
  // leave the program suspended for good (seen under Wine), holding its file.
  // The mark is the program it "installs": the module reads as installed
  // once it has run.
  const std::string started = test_support::BinaryDirectory() + "\\killed_setup_started.exe";
  RegWriteString(HKEY_CURRENT_USER, kSlowSetupKey, "Program", started, 0);
  SiteModule slow = {"SlowSetup", kSlowSetupModule, "N", "slow_setup.exe"};
  slow.content = test_support::ReadWholeFile(testing_support::FixturePath("idle_program.exe"));
  ASSERT_FALSE(slow.content.empty());
  slow.option = "3 &quot;" + started + "&quot;";  // the folder's name has blanks
  Publish("killed", {slow});
  sites_.push_back("killed");
  std::string hash;
  ASSERT_EQ(0, MakeVerifyURLSignature(server_url_, &hash));
  test_support::ModuleLibrary library;
  ASSERT_TRUE(library.Loaded());
  const std::pair<const char*, std::string> properties[] = {
      {"SKELLANURL", server_url_},      {"DOMAINHASH", hash},      {"SKELLANADMINURL", server_.Url("/log/")},
      {"SITEID", "killed"},             {"SITEGUID", kSiteGuid},   {"BROWSERUSERAGENT", kUserAgent},
      {"BROWSERPLATFORM", "Win32"},     {"UITYPE", "1"},           {"LOGPATH", "setuplog"},
  };
  for (const auto& property : properties) ASSERT_EQ(0, library.SetProperty(property.first, property.second.c_str()));

  MessageBoxWatcher library_boxes("Corvale");
  MessageBoxWatcher manager_boxes(kCaption, true);
  for (int round = 0; round < 2; ++round) {
    DeleteFileA(started.c_str());
    LibraryInstall call = {&library, -1000};
    HANDLE caller = reinterpret_cast<HANDLE>(_beginthreadex(NULL, 0, RunLibraryInstall, &call, 0, NULL));
    ASSERT_NE(nullptr, caller);
    DWORD pid = 0;
    HWND dialog = AnyManagerDialog(&pid);
    HANDLE manager = OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid);
    if (dialog == NULL || manager == NULL) {
      WaitForSingleObject(caller, kPatience);
      CloseHandle(caller);
      FAIL() << "no manager dialog in round " << round;
    }
    HWND list = GetDlgItem(dialog, IDC_INSTALL_LIST);
    Press(dialog, IDC_INSTALL_BUTTON);
    if (round == 0) {
      EXPECT_TRUE(WaitFor(nullptr, [&] { return GetFileAttributesA(started.c_str()) != INVALID_FILE_ATTRIBUTES; }))
          << Describe(ReadRows(manager, list));
      EXPECT_EQ("SlowSetup|installing|x\n", Describe(ReadRows(manager, list)));
      TerminateProcess(manager, 9);
    } else {
      EXPECT_TRUE(WaitForCompletion(&manager_boxes));
      EXPECT_EQ("SlowSetup|install success|x\n", Describe(ReadRows(manager, list)));
      Press(dialog, IDC_CLOSE_BUTTON);
    }
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(caller, kPatience));
    CloseHandle(caller);
    CloseHandle(manager);
    if (round == 0) {
      EXPECT_EQ(12, call.result);
      std::vector<SeenBox> seen = test_support::WaitForBoxes(&library_boxes, 1);
      ASSERT_EQ(1u, seen.size());
      EXPECT_EQ("[-11]", seen[0].text.substr(seen[0].text.size() - 5));  // ended without result
      // The orphaned setup program runs to its own end.
      std::string orphan = test_support::BinaryDirectory() + "\\tovarel_temp\\slow_setup.exe";
      EXPECT_TRUE(WaitFor(nullptr, [&] { return !IsProcessRunning(orphan); }));
    } else {
      EXPECT_EQ(0, call.result);
      EXPECT_EQ(1u, library_boxes.Seen().size()) << "no notice for a run that ended well";
    }
  }
  EXPECT_NE(std::string::npos,
            server_.ReadAccessLog().find("&cwURL=killed&moduleName=SlowSetup&moduleVer=1%2E2%2E3%2E4&resultCode=0000"));
  DeleteFileA(started.c_str());
  RegDeleteTree(HKEY_CURRENT_USER, kSlowSetupKey, 0);
}

// A site whose operator key the machine pins: the manager installs from a
// signed setup info as from any other, refuses one it cannot verify before
// any package is fetched, and reaches log and image servers only below the
// module server or the origins the operator signed.
class HttpPinnedInstallDialogTest : public HttpInstallDialogTest {
 protected:
  void SetUp() override {
    HttpInstallDialogTest::SetUp();
    test_support::UnpinSite(kSiteGuid);
  }
  void TearDown() override {
    test_support::UnpinSite(kSiteGuid);
    HttpInstallDialogTest::TearDown();
  }

  // Like Publish, with the envelope signed by `key`; `no_hash` modules are
  // listed without a digest.
  void PublishSigned(const std::string& site, const std::vector<SiteModule>& modules, const std::string& key,
                     const std::string& options, const std::vector<std::string>& no_hash = {}) {
    std::string xml = SetupInfoOf(modules, server_url_);
    for (const SiteModule& module : modules) {
      for (const std::string& name : no_hash) {
        if (module.name == name) xml = ReplaceAll(xml, "hash=\"" + Sha256Hex(PackageOf(module)) + "\"", "hash=\"\"");
      }
    }
    std::string envelope = test_support::SignSetupInfo(xml, kSiteGuid, key, server_url_, options, "dialog");
    ASSERT_FALSE(envelope.empty());
    ASSERT_TRUE(server_.WriteDocument("dialog/file/script/" + site + "_setupinfo.xml.enc", envelope));
    for (const SiteModule& module : modules) {
      ASSERT_TRUE(server_.WriteDocument("dialog/pkg/" + module.package, PackageOf(module)));
    }
  }

  // The parameters with the log server and the title image named by the page.
  std::string PageParameters(const std::string& site, const std::string& log_server, const std::string& image) {
    std::string parameters = Parameters(site, "1", "&tiu=" + Encoded(image));
    std::string::size_type au = parameters.find("&au=") + 4;
    parameters.replace(au, parameters.find('&', au) - au, Encoded(log_server));
    return parameters;
  }
};

TEST_F(HttpPinnedInstallDialogTest, SignedSiteInstallsAndReachesOnlySignedServers) {
  ASSERT_TRUE(test_support::PinSiteKeys(kSiteGuid, {test_support::kSiteKey}, false));
  ASSERT_TRUE(server_.WriteDocument("img/title.bmp", SolidBitmapFile(60, 20, 200, 40, 40)));
  ASSERT_TRUE(server_.WriteDocument("signedlog/setuplog", "OK"));
  ASSERT_TRUE(server_.WriteDocument("otherlog/setuplog", "OK"));
  struct Case {
    const char* what;
    std::string site;
    std::string clsid;
    std::string log_server;
    bool log_sent;
  } cases[] = {
      {"log server outside the signed origins", "pinnedout", kMissingClsid, server_.SecureUrl("/otherlog/"), false},
      {"log server the operator signed", "pinnedin", kOtherMissingClsid, server_.SecureUrl("/signedlog/"), true},
  };
  for (const Case& c : cases) {
    // The log server the operator signed is on the HTTPS port: another
    // origin than the module server's.
    PublishSigned(c.site, {{"BetaControl", c.clsid, "Y", "beta.dat"},
                           {"ToolSetup", "{D1A0B2C3-0000-4000-8000-0000000000B1}", "N", "tool.exe"}},
                  test_support::kSiteKey, "--origins \"" + server_.SecureUrl("/signedlog/") + "\"", {"ToolSetup"});
    std::string before = server_.ReadAccessLog();
    MessageBoxWatcher boxes(kCaption, true);
    // The title image sits on the HTTPS port too, which the operator did
    // not sign for images.
    ManagerRun run(PageParameters(c.site, c.log_server, server_.SecureUrl("/img/title.bmp")));
    HWND dialog = run.Dialog();
    ASSERT_NE(nullptr, dialog) << c.what << "\n" << run.DebugText();
    HWND list = GetDlgItem(dialog, IDC_INSTALL_LIST);
    EXPECT_EQ("BetaControl|(must)|x\nToolSetup|Not installed|x\n", Describe(ReadRows(run.process(), list)));
    Press(dialog, IDC_INSTALL_BUTTON);
    ASSERT_TRUE(WaitFor(&run, [&] { return boxes.Seen().size() >= 3; })) << Describe(ReadRows(run.process(), list));
    // A setup program without a digest is not run, as on any site.
    EXPECT_EQ("BetaControl|install success|x\nToolSetup|failed verify|x\n", Describe(ReadRows(run.process(), list)))
        << c.what;
    std::vector<std::string> texts = Texts(boxes.Seen());
    EXPECT_EQ("cannot verify install package.", texts[0]) << c.what;
    EXPECT_EQ("Setup completed.", texts.back()) << c.what;
    std::string log = server_.ReadAccessLog().substr(before.size());
    EXPECT_EQ(c.log_sent, log.find("/signedlog/setuplog?") != std::string::npos) << c.what << "\n" << log;
    EXPECT_EQ(std::string::npos, log.find("/otherlog/")) << c.what << "\n" << log;
    EXPECT_EQ(std::string::npos, log.find("/img/title.bmp")) << c.what << "\n" << log;
    std::string debug = run.DebugText();
    EXPECT_NE(std::string::npos, debug.find("[Skellan] title image skipped: " + server_.SecureUrl("/img/title.bmp") +
                                            " is outside the site's signed origins"))
        << debug;
    EXPECT_EQ(!c.log_sent, debug.find("[Skellan] setup log skipped: " + c.log_server) != std::string::npos) << debug;
    EXPECT_EQ("1", CloseAndResult(&run, dialog)) << c.what;
  }
}

TEST_F(HttpPinnedInstallDialogTest, UnverifiedEnvelopeIsRefusedBeforeAnyPackage) {
  ASSERT_TRUE(test_support::PinSiteKeys(kSiteGuid, {test_support::kSiteKey}, false));
  std::vector<SiteModule> modules = {{"BetaControl", kMissingClsid, "Y", "beta.dat"}};
  struct Case {
    const char* what;
    std::string key;
    std::string options;
    bool base_only;
    std::string reason;
  } cases[] = {
      {"no operator signature", "", "", true, "the operator signature is missing"},
      {"signed by an unpinned key", test_support::kNextKey, "", false,
       "the operator signature does not verify with a pinned key"},
      {"expired", test_support::kSiteKey, "--expires 2021-06-01T00:00:00Z", false,
       "the operator signature has expired (2021-06-01T00:00:00Z)"},
  };
  for (const Case& c : cases) {
    if (c.base_only) {
      Publish("refused", modules);
    } else {
      PublishSigned("refused", modules, c.key, c.options);
    }
    std::string before = server_.ReadAccessLog();
    MessageBoxWatcher boxes(kCaption, true);
    ManagerRun run(Parameters("refused", "1", ""));
    HWND dialog = run.Dialog();
    ASSERT_NE(nullptr, dialog) << c.what;
    ASSERT_TRUE(WaitFor(&run, [&] { return !boxes.Seen().empty(); })) << c.what;
    std::vector<std::string> texts = Texts(boxes.Seen());
    EXPECT_EQ(0u, texts[0].find("invalidate signature of enc-xml.\n  * Error ENC XML Format\n")) << texts[0];
    EXPECT_NE(std::string::npos, texts[0].find("\n  * Error Code : 15\n  * Operator signature : " + c.reason))
        << texts[0];
    EXPECT_NE(std::string::npos, run.DebugText().find("[Skellan] site key check failed: ")) << c.what;
    EXPECT_EQ(0, SendMessageW(GetDlgItem(dialog, IDC_INSTALL_LIST), LVM_GETITEMCOUNT, 0, 0)) << c.what;
    std::string log = server_.ReadAccessLog().substr(before.size());
    EXPECT_EQ(std::string::npos, log.find("/pkg/")) << c.what << "\n" << log;
    EXPECT_NE(std::string::npos, log.find("resultCode=0015")) << c.what << "\n" << log;
    EXPECT_EQ("-8", CloseAndResult(&run, dialog)) << c.what;
  }
}

TEST_F(HttpPinnedInstallDialogTest, RequireSiteKeysRefusesAnUnpinnedSiteBeforeItsSetupInfo) {
  ASSERT_TRUE(test_support::PinSiteKeys("{00000000-0000-0000-0000-0000000000f1}", {test_support::kSiteKey}, true));
  Publish("policy", {{"BetaControl", kMissingClsid, "Y", "beta.dat"}});
  std::string before = server_.ReadAccessLog();
  MessageBoxWatcher boxes(kCaption, true);
  ManagerRun run(Parameters("policy", "1", ""));
  HWND dialog = run.Dialog();
  ASSERT_NE(nullptr, dialog);
  ASSERT_TRUE(WaitFor(&run, [&] { return !boxes.Seen().empty(); }));
  EXPECT_NE(std::string::npos,
            Texts(boxes.Seen())[0].find("  * Operator signature : no key is pinned for this site and RequireSiteKeys is 1"));
  std::string log = server_.ReadAccessLog().substr(before.size());
  EXPECT_EQ("", log) << "no request at all, not even the setup log";
  EXPECT_NE(std::string::npos, run.DebugText().find("[Skellan] setup log skipped: ")) << run.DebugText();
  EXPECT_EQ("-8", CloseAndResult(&run, dialog));
  test_support::UnpinSite("{00000000-0000-0000-0000-0000000000f1}");
}

// INF Add.Code files fetched over http carry no digest of the signed module
// list: without their own Hash= they are refused on a pinned site too, and
// never fetched.
TEST_F(HttpPinnedInstallDialogTest, AddCodeOverHttpWithoutHashIsRefused) {
  ASSERT_TRUE(test_support::PinSiteKeys(kSiteGuid, {test_support::kSiteKey}, false));
  const std::string target = "C:\\Cache\\pinned_remote.dat";
  DeleteFileA(target.c_str());
  ASSERT_TRUE(server_.WriteDocument("dialog/pkg/pinned_remote.dat", "remote file"));
  std::string remote = server_url_ + "pkg/pinned_remote.dat";
  std::string inf = "[Version]\r\nSignature=\"$CHICAGO$\"\r\nAdvancedINF=2.0\r\n\r\n[Add.Code]\r\n"
                    "pinned_remote.dat=pinned_remote.dat\r\n\r\n[pinned_remote.dat]\r\nfile-win32-x86=" +
                    remote + "\r\n";
  SiteModule cab = {"RemoteFiles", "APPLICATION2:LOCAL;{sysDrive}\\Cache\\pinned_remote.dat;;;FCN", "N",
                    "remote_files.cab"};
  cab.content = test_support::StoredCabinet({{"remote.inf", inf}});
  PublishSigned("addcode", {cab}, test_support::kSiteKey, "");
  MessageBoxWatcher boxes(kCaption, true);
  ManagerRun run(Parameters("addcode", "1", ""));
  HWND dialog = run.Dialog();
  ASSERT_NE(nullptr, dialog) << run.DebugText();
  HWND list = GetDlgItem(dialog, IDC_INSTALL_LIST);
  ASSERT_EQ("RemoteFiles|Not installed|x\n", Describe(ReadRows(run.process(), list)));
  Press(dialog, IDC_INSTALL_BUTTON);
  ASSERT_TRUE(WaitFor(&run, [&] { return boxes.Seen().size() >= 3; })) << Describe(ReadRows(run.process(), list));
  EXPECT_EQ("RemoteFiles|failed install|x\n", Describe(ReadRows(run.process(), list)));
  std::vector<std::string> texts = Texts(boxes.Seen());
  EXPECT_NE(std::string::npos, texts[0].find("the INF gives no Hash (SHA-256) for a file fetched over http")) << texts[0];
  std::string log = server_.ReadAccessLog();
  EXPECT_NE(std::string::npos, log.find("/dialog/pkg/remote_files.cab")) << log;
  EXPECT_EQ(std::string::npos, log.find("pinned_remote.dat")) << log;
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(target.c_str()));
  EXPECT_EQ("1", CloseAndResult(&run, dialog));
}

// Wine's screen resolution (the "LogPixels" of the desktop settings) for
// the programs started while it is set; the earlier setting comes back
// afterwards.
class ScopedScreenDpi {
 public:
  explicit ScopedScreenDpi(DWORD dpi) {
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, NULL, 0, KEY_READ | KEY_WRITE, NULL, &key_,
                    NULL);
    DWORD size = sizeof(previous_);
    had_previous_ = key_ != NULL && RegQueryValueExW(key_, L"LogPixels", NULL, NULL,
                                                     reinterpret_cast<BYTE*>(&previous_), &size) == ERROR_SUCCESS;
    if (key_ != NULL) {
      RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof(dpi));
    }
  }
  ~ScopedScreenDpi() {
    if (key_ == NULL) return;
    if (had_previous_) {
      RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&previous_), sizeof(previous_));
    } else {
      RegDeleteValueW(key_, L"LogPixels");
    }
    RegCloseKey(key_);
  }
  ScopedScreenDpi(const ScopedScreenDpi&) = delete;
  ScopedScreenDpi& operator=(const ScopedScreenDpi&) = delete;

 private:
  HKEY key_ = NULL;
  DWORD previous_ = 0;
  bool had_previous_ = false;
};

// What the screen shows of a window's client area, read pixel by pixel.
class ClientShot {
 public:
  explicit ClientShot(HWND window) {
    GetClientRect(window, &client_);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = client_.right;
    info.bmiHeader.biHeight = -client_.bottom;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    HDC screen = GetDC(NULL);
    memory_ = CreateCompatibleDC(screen);
    bitmap_ = CreateDIBSection(screen, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), NULL, 0);
    if (bitmap_ != NULL) {
      old_ = SelectObject(memory_, bitmap_);
      BitBlt(memory_, 0, 0, client_.right, client_.bottom, screen, origin.x, origin.y, SRCCOPY);
      GdiFlush();
    }
    ReleaseDC(NULL, screen);
  }
  ~ClientShot() {
    if (bitmap_ != NULL) {
      SelectObject(memory_, old_);
      DeleteObject(bitmap_);
    }
    DeleteDC(memory_);
  }
  ClientShot(const ClientShot&) = delete;
  ClientShot& operator=(const ClientShot&) = delete;

  int Width() const { return client_.right; }
  int Height() const { return client_.bottom; }
  // 0xRRGGBB; 0 outside the shot.
  unsigned Pixel(int x, int y) const {
    if (bits_ == NULL || x < 0 || y < 0 || x >= client_.right || y >= client_.bottom) return 0;
    return bits_[y * client_.right + x] & 0xFFFFFF;
  }
  // Saved as a bitmap file for a person to look at.
  bool Save(const std::string& path) const {
    if (bits_ == NULL) return false;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + client_.right * client_.bottom * 4;
    info.biSize = sizeof(info);
    info.biWidth = client_.right;
    info.biHeight = -client_.bottom;
    info.biPlanes = 1;
    info.biBitCount = 32;
    std::string data(reinterpret_cast<const char*>(&file), sizeof(file));
    data.append(reinterpret_cast<const char*>(&info), sizeof(info));
    for (int i = 0; i < client_.right * client_.bottom; ++i) {
      unsigned opaque = bits_[i] | 0xFF000000u;
      data.append(reinterpret_cast<const char*>(&opaque), 4);
    }
    return test_support::WriteWholeFile(path, data);
  }

 private:
  RECT client_ = {};
  HDC memory_ = NULL;
  HBITMAP bitmap_ = NULL;
  HGDIOBJ old_ = NULL;
  unsigned* bits_ = nullptr;
};

bool Near(unsigned pixel, unsigned colour) {
  for (int shift = 0; shift < 24; shift += 8) {
    int a = (pixel >> shift) & 0xFF;
    int b = (colour >> shift) & 0xFF;
    if (a - b > 12 || b - a > 12) return false;
  }
  return true;
}

// A child control's rectangle in its dialog's client coordinates.
RECT ChildRect(HWND dialog, int id) {
  RECT rect = {};
  GetWindowRect(GetDlgItem(dialog, id), &rect);
  MapWindowPoints(NULL, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// A list view's sub-item rectangle, asked across the process boundary.
RECT SubItemRect(HANDLE process, HWND list, int item, int sub_item) {
  RemoteBlock block(process, sizeof(RECT));
  RECT rect = {LVIR_BOUNDS, sub_item, 0, 0};
  block.Write(&rect, sizeof(rect));
  SendMessageW(list, LVM_GETSUBITEMRECT, item, reinterpret_cast<LPARAM>(block.address()));
  block.Read(&rect, sizeof(rect));
  MapWindowPoints(list, GetParent(list), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// What one look at the dialog measures.
struct DialogLook {
  int dpi = 0;
  int client_width = 0;
  int client_height = 0;
  int band_height = 0;            // rows of the banner's blue at the right end
  int image_width = 0;            // the title image's red along its middle
  int image_height = 0;
  int icon_width = 0;             // the status icon's red through its middle
  std::vector<std::string> faults;  // what does not fit
};

const unsigned kBandBlue = 0x184080;
const unsigned kTitleRed = 0xC82828;
const unsigned kNeedsActionRed = 0xD03030;

// Runs the manager at `dpi` and measures what the screen shows.
DialogLook LookAtTheDialog(HttpInstallDialogTest* test, ManagerRun* run, int dpi) {
  DialogLook look;
  look.dpi = dpi;
  HWND dialog = run->Dialog();
  if (dialog == NULL) {
    look.faults.push_back("no dialog");
    return look;
  }
  for (DWORD waited = 0; waited < kPatience && run->DebugText().find("[Skellan] title image") == std::string::npos;
       waited += 100) {
    Sleep(100);
  }
  SetForegroundWindow(dialog);
  RedrawWindow(dialog, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Sleep(1000);
  ClientShot shot(dialog);
  shot.Save("high-dpi-" + std::to_string(dpi) + ".bmp");
  look.client_width = shot.Width();
  look.client_height = shot.Height();
  int x = shot.Width() - 4;
  while (look.band_height < shot.Height() && Near(shot.Pixel(x, look.band_height), kBandBlue)) ++look.band_height;
  int middle = 0;
  while (middle < shot.Height() && Near(shot.Pixel(2, middle), kTitleRed)) ++middle;
  look.image_height = middle;
  while (look.image_width < shot.Width() && Near(shot.Pixel(look.image_width, middle / 2), kTitleRed)) {
    ++look.image_width;
  }

  // Every control shown lies inside the client area and below the banner.
  for (int id : {IDC_MODULE_TABS, IDC_INSTALL_LIST, IDC_INSTALL_BUTTON, IDC_UNINSTALL_BUTTON, IDC_CLOSE_BUTTON, 1007, 1008, 2296}) {
    if (!IsWindowVisible(GetDlgItem(dialog, id))) continue;
    RECT rect = ChildRect(dialog, id);
    if (rect.left < 0 || rect.top < look.band_height || rect.right > shot.Width() || rect.bottom > shot.Height()) {
      look.faults.push_back("control " + std::to_string(id) + " outside the dialog");
    }
  }
  // The owner-drawn buttons: their white text keeps clear of both edges (a
  // text wider than its button is cut at the edges). The rows of the
  // middle half are looked at, clear of the rounded corners, whose
  // surroundings have the (nearly white) colour of the dialog.
  for (int id : {IDC_INSTALL_BUTTON, IDC_UNINSTALL_BUTTON, IDC_CLOSE_BUTTON}) {
    RECT rect = ChildRect(dialog, id);
    int left = rect.right;
    int right = rect.left;
    int height = rect.bottom - rect.top;
    for (int y = rect.top + height / 4; y < rect.bottom - height / 4; ++y) {
      for (int x_in = rect.left; x_in < rect.right; ++x_in) {
        unsigned pixel = shot.Pixel(x_in, y);
        if ((pixel & 0xFF) < 0xFC || ((pixel >> 8) & 0xFF) < 0xFC || ((pixel >> 16) & 0xFF) < 0xFC) continue;
        if (x_in < left) left = x_in;
        if (x_in > right) right = x_in;
      }
    }
    if (left > right) {
      look.faults.push_back("button " + std::to_string(id) + " shows no text");
    } else if (left - rect.left < 4 || rect.right - 1 - right < 4) {
      look.faults.push_back("button " + std::to_string(id) + " text reaches its edge");
    }
  }
  // The status icon of the second install row (not selected).
  HWND list = GetDlgItem(dialog, IDC_INSTALL_LIST);
  RECT status = SubItemRect(run->process(), list, 1, 1);
  int row_middle = (status.top + status.bottom) / 2;
  for (int x_in = status.left; x_in < status.right; ++x_in) {
    if (Near(shot.Pixel(x_in, row_middle), kNeedsActionRed)) ++look.icon_width;
  }
  test->CloseDialog(run, dialog);
  return look;
}

std::string Describe(const DialogLook& look) {
  std::string text = std::to_string(look.dpi) + " dpi: client " + std::to_string(look.client_width) + "x" +
                     std::to_string(look.client_height) + ", band " + std::to_string(look.band_height) +
                     ", title image " + std::to_string(look.image_width) + "x" + std::to_string(look.image_height) +
                     ", icon " + std::to_string(look.icon_width);
  for (const std::string& fault : look.faults) text += "; " + fault;
  return text;
}

bool ScaledBy(int at_96, int scaled, double factor) {
  return scaled >= at_96 * factor * 0.94 && scaled <= at_96 * factor * 1.06;
}

// On a 150 % screen (144 DPI) the manager declares itself DPI-aware, so
// Windows leaves its drawing alone: the dialog, its banner, the site's
// title image and the status icons grow by half, and nothing is cut.
// Screenshots of both runs are left in the test folder
// (high-dpi-96.bmp, high-dpi-144.bmp).
TEST_F(HttpInstallDialogTest, HighDpiScreenScalesTheDialogWithoutCutting) {
  HMODULE manager = LoadLibraryExW(ToWide(test_support::BinaryDirectory() + "\\CorvaleAdm.exe").c_str(), NULL,
                                   LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(nullptr, manager);
  HRSRC found = FindResourceW(manager, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  std::string manifest;
  if (found != NULL) {
    manifest.assign(static_cast<const char*>(LockResource(LoadResource(manager, found))),
                    SizeofResource(manager, found));
  }
  FreeLibrary(manager);
  EXPECT_NE(std::string::npos, manifest.find(">true</dpiAware>")) << manifest;

  Publish("dpi", {{"BetaControl", kMissingClsid, "Y", "beta.dat"}, {"GammaControl", kOtherMissingClsid, "N", "gamma.dat"}});
  ASSERT_TRUE(server_.WriteDocument("dialog/img/title.bmp", SolidBitmapFile(60, 20, 0xC8, 0x28, 0x28)));
  DialogLook looks[2];
  const int dpis[2] = {96, 144};
  for (int i = 0; i < 2; ++i) {
    ScopedScreenDpi screen(dpis[i]);
    MessageBoxWatcher boxes(kCaption, true);
    ManagerRun run(Parameters("dpi", "1", "&tiu=img/title.bmp"));
    looks[i] = LookAtTheDialog(this, &run, dpis[i]);
    EXPECT_TRUE(boxes.Seen().empty());
  }
  const DialogLook& normal = looks[0];
  const DialogLook& high = looks[1];
  EXPECT_TRUE(normal.faults.empty()) << Describe(normal);
  EXPECT_TRUE(high.faults.empty()) << Describe(high);
  EXPECT_EQ(40, normal.band_height) << Describe(normal);
  EXPECT_EQ(60, high.band_height) << Describe(high);
  EXPECT_EQ(60, normal.image_width) << Describe(normal);
  EXPECT_EQ(20, normal.image_height) << Describe(normal);
  EXPECT_EQ(90, high.image_width) << Describe(high);
  EXPECT_EQ(30, high.image_height) << Describe(high);
  EXPECT_TRUE(ScaledBy(normal.client_width, high.client_width, 1.5)) << Describe(normal) << "\n" << Describe(high);
  EXPECT_TRUE(ScaledBy(normal.client_height, high.client_height, 1.5)) << Describe(normal) << "\n" << Describe(high);
  // The icon follows the row's height, up to 12 pixels at 96 DPI.
  EXPECT_GT(normal.icon_width, 0) << Describe(normal);
  EXPECT_LE(normal.icon_width, 12) << Describe(normal);
  EXPECT_GE(high.icon_width, normal.icon_width * 1.4) << Describe(normal) << "\n" << Describe(high);
  EXPECT_LE(high.icon_width, 18) << Describe(high);
}

}  // namespace
}  // namespace corvale
