#include "core/http_url.h"
#include "core/setup_info_url.h"

#include <gtest/gtest.h>

#include <string>

namespace corvale {
namespace {

struct ParseCase {
  const char* text;
  int scheme;
  uint32_t port;
  const char* host;
  const char* path;
};

const ParseCase kParseCases[] = {
    {"HTTPS://mods.example.com:8443/file/script/a_setupinfo.xml.enc?x=1&y=2", kSchemeHttps, 8443,
     "mods.example.com", "/file/script/a_setupinfo.xml.enc?x=1&y=2"},
    {"http://mods.example.com", kSchemeHttp, 80, "mods.example.com", ""},
    {"https://mods.example.com", kSchemeHttps, 443, "mods.example.com", ""},
    {"hTtP://127.0.0.1:8080/", kSchemeHttp, 8080, "127.0.0.1", "/"},
    {"http://h/a/b/", kSchemeHttp, 80, "h", "/a/b/"},
    {"http://h//a", kSchemeHttp, 80, "h", "//a"},
    {"http://h/a?next=/b/c", kSchemeHttp, 80, "h", "/a?next=/b/c"},
    // Only the first "://" ends the scheme; the authority ends at the first
    // "/" or "?" after it; a fragment is never sent.
    {"http://a/b://c", kSchemeHttp, 80, "a", "/b://c"},
    {"https://h/go?to=http://other/x", kSchemeHttps, 443, "h", "/go?to=http://other/x"},
    {"http://h:81?to=http://other/x", kSchemeHttp, 81, "h", "/?to=http://other/x"},
    {"http://h/a.enc?x=1#part", kSchemeHttp, 80, "h", "/a.enc?x=1"},
    {"http://h#part", kSchemeHttp, 80, "h", ""},
    // A port that is no number reads as 0, the classic atoi way.
    {"http://h:abc/x", kSchemeHttp, 0, "h", "/x"},
    {"http://h:/x", kSchemeHttp, 0, "h", "/x"},
    {"http://h:65535/x", kSchemeHttp, 65535, "h", "/x"},
    // Not usable: every field comes back cleared.
    {"ftp://h/x", kSchemeUnknown, 0, "", ""},
    {"mods.example.com/x", kSchemeUnknown, 0, "", ""},
    {"", kSchemeUnknown, 0, "", ""},
    {"http://", kSchemeUnknown, 0, "", ""},
    {"https://h:1:2/x", kSchemeUnknown, 0, "", ""},
    {"http://h:1/x://y:2/z", kSchemeHttp, 1, "h", "/x://y:2/z"},
    {"http:///x", kSchemeUnknown, 0, "", ""},
    // No host: refused (a URL with an empty host cannot be fetched anyway).
    {"http://:8080/x", kSchemeUnknown, 0, "", ""},
    // WinInet ports are 16 bits: these would wrap around to another port.
    {"http://h:65536/x", kSchemeUnknown, 0, "", ""},
    {"http://h:70080/x", kSchemeUnknown, 0, "", ""},
    {"http://h:-1/x", kSchemeUnknown, 0, "", ""},
    {"http://h:99999999999999999999/x", kSchemeUnknown, 0, "", ""},
};

TEST(ParseHttpUrl, TableOfUrls) {
  for (const ParseCase& c : kParseCases) {
    HttpUrl url;
    url.host = "stale";
    url.path = "stale";
    url.port = 1;
    EXPECT_EQ(c.scheme, ParseHttpUrl(c.text, &url)) << c.text;
    EXPECT_EQ(c.scheme, url.scheme) << c.text;
    EXPECT_EQ(c.port, url.port) << c.text;
    EXPECT_EQ(c.host, url.host) << c.text;
    EXPECT_EQ(c.path, url.path) << c.text;
  }
}

TEST(ParseHttpUrl, NoResultPlaceIsRefused) {
  EXPECT_EQ(kSchemeUnknown, ParseHttpUrl("http://h/x", nullptr));
}

struct JoinCase {
  const char* base;
  const char* path;
  bool allow_absolute;
  const char* joined;
};

const JoinCase kJoinCases[] = {
    {"http://h/", "/file/x", false, "http://h/file/x"},
    {"http://h", "file/x", false, "http://h/file/x"},
    {"http://h/", "file/x", false, "http://h/file/x"},
    {"http://h", "/file/x", false, "http://h/file/x"},
    {"http://h/base/", "//x", false, "http://h/base//x"},
    {"http://h", "", false, "http://h/"},
    {"http://h/", "", false, "http://h/"},
    {"http://h/", "HTTPS://other/x", true, "HTTPS://other/x"},
    {"http://h/", "http://other/x", true, "http://other/x"},
    {"http://h/", "hTTp://other/x", false, ""},
    {"http://h/", "https://other/x", false, ""},
    // Only a leading "http" makes a path absolute.
    {"http://h/", "htt", false, "http://h/htt"},
    {"http://h/", "/http://other", false, "http://h/http://other"},
};

TEST(JoinServerUrl, TableOfJoins) {
  for (const JoinCase& c : kJoinCases) {
    EXPECT_EQ(c.joined, JoinServerUrl(c.base, c.path, c.allow_absolute))
        << c.base << " + " << c.path << (c.allow_absolute ? " (absolute allowed)" : "");
  }
}

}  // namespace
}  // namespace corvale

namespace corvale {
namespace {

TEST(ResolveLocation, RedirectTargets) {
  HttpUrl base;
  ASSERT_EQ(kSchemeHttps, ParseHttpUrl("https://mod.example.com:8443/site/file/a.enc?x=1", &base));
  const struct {
    const char* location;
    const char* expected;
  } cases[] = {
      {"http://other.example.com/b", "http://other.example.com/b"},
      {"HTTPS://other.example.com/b", "HTTPS://other.example.com/b"},
      {"//cdn.example.com/c", "https://cdn.example.com/c"},
      {"/root/d", "https://mod.example.com:8443/root/d"},
      {"e.enc", "https://mod.example.com:8443/site/file/e.enc"},
      {"", "https://mod.example.com:8443/site/file/a.enc?x=1"},
      // A query alone replaces the query; the fragment is dropped.
      {"?y=2", "https://mod.example.com:8443/site/file/a.enc?y=2"},
      {"?y=2#top", "https://mod.example.com:8443/site/file/a.enc?y=2"},
      {"#top", "https://mod.example.com:8443/site/file/a.enc?x=1"},
      // An absolute URL whose query holds "://" is taken whole.
      {"http://other.example.com/go?to=https://x/y", "http://other.example.com/go?to=https://x/y"},
      {"../up.enc", "https://mod.example.com:8443/site/up.enc"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, ResolveLocation(base, c.location)) << c.location;
}

// The reference-resolution examples of RFC 3986 (5.4.1 and 5.4.2) that make
// sense for http, with the fragments dropped because they are never sent.
TEST(ResolveLocation, Rfc3986Examples) {
  HttpUrl base;
  ASSERT_EQ(kSchemeHttp, ParseHttpUrl("http://a/b/c/d;p?q", &base));
  const char* const cases[][2] = {
      {"g", "http://a/b/c/g"},          {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},        {"/g", "http://a/g"},
      {"//g", "http://g"},              {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},      {"#s", "http://a/b/c/d;p?q"},
      {"g#s", "http://a/b/c/g"},        {"g?y#s", "http://a/b/c/g?y"},
      {";x", "http://a/b/c/;x"},        {"g;x", "http://a/b/c/g;x"},
      {"g;x?y#s", "http://a/b/c/g;x?y"}, {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},           {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},            {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},         {"../..", "http://a/"},
      {"../../", "http://a/"},          {"../../g", "http://a/g"},
      {"../../../g", "http://a/g"},     {"../../../../g", "http://a/g"},
      {"/./g", "http://a/g"},           {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},        {".g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g.."},      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},       {"./g/.", "http://a/b/c/g/"},
      {"g/./h", "http://a/b/c/g/h"},    {"g/../h", "http://a/b/c/h"},
      {"g;x=1/./y", "http://a/b/c/g;x=1/y"}, {"g;x=1/../y", "http://a/b/c/y"},
      {"g?y/./x", "http://a/b/c/g?y/./x"},   {"g?y/../x", "http://a/b/c/g?y/../x"},
      {"g#s/./x", "http://a/b/c/g"},    {"g#s/../x", "http://a/b/c/g"},
      {"http:g", "http:g"},             {"//g/x/../y?q", "http://g/y?q"},
  };
  for (const auto& c : cases) EXPECT_EQ(c[1], ResolveLocation(base, c[0])) << c[0];

  // A base on another port keeps it; one without a path resolves from "/".
  ASSERT_EQ(kSchemeHttp, ParseHttpUrl("http://h:8080", &base));
  EXPECT_EQ("http://h:8080/g", ResolveLocation(base, "g"));
  EXPECT_EQ("http://h:8080?y", ResolveLocation(base, "?y"));  // as RFC 3986 has it; fetched as "/?y"
}

}  // namespace
}  // namespace corvale

namespace corvale {
namespace {

TEST(IsFreeOfControlBytes, RefusesEveryByteBelowBlankAndDelete) {
  EXPECT_TRUE(IsFreeOfControlBytes("http://h/serial?a=b c~"));
  EXPECT_TRUE(IsFreeOfControlBytes(""));
  EXPECT_TRUE(IsFreeOfControlBytes("http://h/\xED\x95\x9C"));  // non-ASCII bytes are no control
  for (int byte = 0; byte < 0x20; ++byte) {
    std::string url = "http://h/serial" + std::string(1, static_cast<char>(byte)) + "x";
    EXPECT_FALSE(IsFreeOfControlBytes(url)) << byte;
  }
  EXPECT_FALSE(IsFreeOfControlBytes("http://h/\x7F"));
  EXPECT_FALSE(IsFreeOfControlBytes("http://h/serial\r\nX-Injected: 1"));
}

TEST(EncodePathSegment, KeepsOnlyLettersDigitsAndDotDashUnderscore) {
  const struct {
    const char* value;
    const char* encoded;
  } cases[] = {
      {"s01", "s01"},
      {"site.name-2_x", "site.name-2_x"},
      {"a/b", "a%2Fb"},
      {"../x?y#z", "..%2Fx%3Fy%23z"},
      {"a b%", "a%20b%25"},
      {"\r\n", "%0D%0A"},
      {"\xED\x95\x9C", "%ED%95%9C"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.encoded, EncodePathSegment(c.value)) << c.value;
}

}  // namespace
}  // namespace corvale

namespace corvale {
namespace {

// The site id is one file name below file/script/, whatever a page put in it.
TEST(SetupInfoUrl, SiteIdCannotLeaveItsFileName) {
  const std::string server = "http://mods.example.com/";
  EXPECT_EQ(server + "file/script/s01_setupinfo.xml.enc", SetupInfoUrl(server, "s01", ""));
  EXPECT_EQ(server + "file/script/..%2F..%2Fother%3Fq%23_setupinfo.xml.enc", SetupInfoUrl(server, "../../other?q#", ""));
  EXPECT_EQ(server + "file/script/a%0D%0AX%3A%201_setupinfo.xml.enc", SetupInfoUrl(server, "a\r\nX: 1", ""));
  EXPECT_EQ(server + "conf/info.enc", SetupInfoUrl(server, "s01", "conf/info.enc"));
  EXPECT_EQ("", SetupInfoUrl(server, "s01", "http://elsewhere/info.enc"));
}

}  // namespace
}  // namespace corvale

namespace corvale {
namespace {

// Only the module server's own requests may raise the client-certificate
// dialog or deliver Add.Code files: the same scheme, host and port.
TEST(IsSameServer, SchemeHostAndPort) {
  const std::string server = "https://Mods.Example.com/corvale/";
  const struct {
    const char* url;
    bool same;
  } cases[] = {
      {"https://mods.example.com/pkg/a.cab", true},
      {"HTTPS://MODS.EXAMPLE.COM:443/x", true},
      {"http://mods.example.com/pkg/a.cab", false},
      {"https://mods.example.com:8443/pkg/a.cab", false},
      {"https://mods.example.com.evil.test/pkg", false},
      {"https://evil.test/mods.example.com/", false},
      {"https://user@mods.example.com/", false},
      {"ftp://mods.example.com/", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.same, IsSameServer(c.url, server)) << c.url;
  EXPECT_FALSE(IsSameServer("https://mods.example.com/", ""));
}

}  // namespace
}  // namespace corvale
