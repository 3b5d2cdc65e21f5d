/*
 * Tests DetectBrowser on fixed user-agent strings and on random ones. The first table pins down
 * the rule order, since the Edge and Opera agents also contain Chrome and Safari tokens and must
 * still get their own names. It also covers where a version text ends and how platform bits are
 * read after "win". The failure table checks each nonzero result and that a failure leaves
 * BrowserInfo untouched. The last tests feed odd bytes and random token mixes and check only that
 * results stay within the known sets.
 */
#include "core/browser_detect.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace corvale {
namespace {

// Full agent strings that carry other browsers' tokens, so a wrong rule order would show up as a
// wrong name.
const char kIe8[] = "Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.1; Trident/4.0)";
const char kIe11[] = "Mozilla/5.0 (Windows NT 10.0; WOW64; Trident/7.0; rv:11.0) like Gecko";
const char kEdgeLegacy[] =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/70.0.3538.102 Safari/537.36 Edge/18.18363";
const char kEdge[] =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/120.0.0.0 Safari/537.36 Edg/120.0.2210.91";
const char kOpera[] =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/119.0.0.0 Safari/537.36 OPR/105.0.0.0";
const char kOperaPresto[] = "Opera/9.80 (Windows NT 6.1; WOW64) Presto/2.12.388 Version/12.18";
const char kChrome[] =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/120.0.6099.71 Safari/537.36";
const char kFirefox[] =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:121.0) Gecko/20100101 Firefox/121.0";
const char kSafari[] =
    "Mozilla/5.0 (Windows NT 6.1) AppleWebKit/534.57.2 (KHTML, like Gecko) Version/5.1.7 "
    "Safari/534.57.2";

TEST(DetectBrowser, RulesInOrder) {
  const struct {
    const char* ua;
    const char* platform;
    const char* name;
    const char* version;
    // Bits are the number read after "win" in the platform, matched without regard to case.
    // "Windows" and a bare "win" give 0 but still count as Windows.
    int bits;
  } cases[] = {
      {kIe8, "Win32", "ie", "8.0", 32},
      {kIe11, "Win32", "ie", "11.0", 32},
      {kEdgeLegacy, "Win32", "edge", "18.18363", 32},
      {kEdge, "Win64", "edge", "120.0.2210.91", 64},
      {kOpera, "Win32", "opera", "105.0.0.0", 32},
      {kOperaPresto, "Win32", "opera", "12.18", 32},
      {kChrome, "Win32", "chrome", "120.0.6099.71", 32},
      {kFirefox, "Win32", "firefox", "121.0", 32},  // rv: without Trident is not ie
      {kSafari, "Win32", "safari", "5.1.7", 32},
      // Version texts: up to the next blank, or to the end.
      {"x Chrome/99.1", "Win32", "chrome", "99.1", 32},
      {"x chrome", "Win32", "chrome", "", 32},
      {"x MSIE 10.0 ; y", "Win32", "ie", "10.0", 32},
      {"MSIE;", "Win32", "ie", "", 32},
      {"(Trident/7.0; rv: 11.0; Touch)", "Win32", "ie", "11.0", 32},
      {"(Trident/7.0) rv:11.0)", "Win32", "ie", "11.0", 32},
      // Trident without a later rv: is left to the other rules.
      {"rv:11.0 Trident/7.0) Firefox/3.6", "Win32", "firefox", "3.6", 32},
      // Safari and Presto Opera need "version" beside their key word.
      {"AppleWebKit Safari/534", "Win32", "", "", 32},
      {"Opera/9.64 (Windows NT 5.1) Presto/2.1.1", "Win32", "", "", 32},
      // No rule matches: success with no name, platform bits still reported.
      {"", "Win32", "", "", 32},
      {"curl/8.0", "Win64", "", "", 64},
      // Platform bits: the number after "win".
      {kChrome, "WIN32", "chrome", "120.0.6099.71", 32},
      {kChrome, "Windows", "chrome", "120.0.6099.71", 0},
      {kChrome, "win", "chrome", "120.0.6099.71", 0},
  };
  // Every row must succeed: an agent that no rule recognises still returns kBrowserDetected, with
  // an empty name.
  for (const auto& c : cases) {
    BrowserInfo info;
    EXPECT_EQ(kBrowserDetected, DetectBrowser(c.ua, c.platform, &info)) << c.ua;
    EXPECT_EQ(c.name, info.name) << c.ua;
    EXPECT_EQ(c.version, info.version) << c.ua;
    EXPECT_EQ(c.bits, info.platformBits) << c.ua << " / " << c.platform;
  }
}

// Rows cover three kinds of failure: a platform without "win" (including an empty one), an MSIE
// token with no ';' after it, and a Trident agent whose rv: has no closing ')'.
TEST(DetectBrowser, FailuresLeaveTheOutputAlone) {
  const struct {
    const char* ua;
    const char* platform;
    int result;
  } cases[] = {
      {kChrome, "MacIntel", kBrowserNotWindows},
      {kChrome, "Linux x86_64", kBrowserNotWindows},
      {kChrome, "", kBrowserNotWindows},
      {"Mozilla/4.0 (compatible MSIE 7.0)", "Win32", kBrowserMsieUnterminated},
      {"msie", "Win32", kBrowserMsieUnterminated},
      {"(Trident/7.0; rv:11.0; no closing bracket", "Win32", kBrowserTridentUnterminated},
      {"trident rv:", "Win32", kBrowserTridentUnterminated},
  };
  for (const auto& c : cases) {
    BrowserInfo info;
    // Sentinel values that no successful detection produces, so any write on a failure path shows
    // up.
    info.name = "before";
    info.version = "1";
    info.platformBits = 7;
    EXPECT_EQ(c.result, DetectBrowser(c.ua, c.platform, &info)) << c.ua << " / " << c.platform;
    EXPECT_EQ("before", info.name);
    EXPECT_EQ("1", info.version);
    EXPECT_EQ(7, info.platformBits);
  }
}

TEST(DetectBrowser, DefaultBitsSwitchTheBrowserBitTestOff) {
  // A caller that keeps the default after a non-Windows platform gets the
  // "no bit test" value rather than an accidental 0.
  BrowserInfo info;
  EXPECT_EQ(kBrowserNotWindows, DetectBrowser(kSafari, "MacIntel", &info));
  EXPECT_EQ(kBrowserBitsUnchecked, info.platformBits);
  // A null output pointer is accepted when detection succeeds.
  EXPECT_EQ(kBrowserDetected, DetectBrowser(kSafari, "Win32", nullptr));
}

TEST(DetectBrowser, OddBytesAreHarmless) {
  std::string ua = "Chrome/1";
  ua.push_back('\0');
  ua += "\xff\x80 edge/";
  BrowserInfo info;
  // The embedded NUL does not end the scan, because "edge" after it is still found. "edge/" at the
  // end gives an empty version, and 0xFF after "win" gives 0 bits.
  EXPECT_EQ(kBrowserDetected, DetectBrowser(ua, "win\xff", &info));
  EXPECT_EQ("edge", info.name);
  EXPECT_EQ("", info.version);
  EXPECT_EQ(0, info.platformBits);
  // 100000 leading blanks check that a long agent is still scanned to its end.
  EXPECT_EQ(kBrowserDetected, DetectBrowser(std::string(100000, ' ') + "firefox/1", "Win32", &info));
  EXPECT_EQ("firefox", info.name);
}

// Random concatenations of rule tokens: whatever they spell, the result must be a defined code and
// the name must be empty or one of the six known names.
TEST(DetectBrowser, ShuffledAgentsGiveKnownResults) {
  const char* const words[] = {"edge", "edg", "msie", "trident", "rv:", "opera", "version",
                               "opr", "chrome", "firefox", "safari", "/", " ", ";", ")",
                               "(", "1", ".", "", "\xff"};
  const std::set<std::string> names = {"", "edge", "ie", "opera", "chrome", "firefox", "safari"};
  std::mt19937 random(11);
  for (int round = 0; round < 5000; ++round) {
    std::string ua;
    const int count = static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) ua += words[random() % (sizeof(words) / sizeof(words[0]))];
    BrowserInfo info;
    const int result = DetectBrowser(ua, "Win32", &info);
    // Depends on kBrowserDetected being the lowest result code and kBrowserTridentUnterminated the
    // highest.
    ASSERT_TRUE(result >= kBrowserDetected && result <= kBrowserTridentUnterminated) << ua;
    EXPECT_EQ(1u, names.count(info.name)) << ua;
    // Outside ie, a version text never contains a blank or a slash; ie versions are not checked
    // here.
    if (info.name != "ie") {
      EXPECT_EQ(std::string::npos, info.version.find_first_of(" /")) << ua;
    }
  }
}

}  // namespace
}  // namespace corvale
