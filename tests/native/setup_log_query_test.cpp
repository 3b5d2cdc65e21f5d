// What the install manager's setup log puts on the wire, and which texts and
// codes its reports carry.
#include "admin/setup_log_query.h"

#include <gtest/gtest.h>

#include <string>

#include "admin/setup_result.h"

namespace corvale {
namespace {

// Every field is set, so the expected query in the next test shows how each one is encoded.
SetupLogQueryFields SampleFields() {
  SetupLogQueryFields fields;
  fields.user_serial = "1a2b3c4d";
  fields.browser_type = "chrome";
  fields.browser_version = "120.0.6099.71";
  fields.user_agent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64)";
  fields.os_type = "Microsoft Windows 10";
  fields.os_type_detail = "Microsoft Windows 10 Microsoft Windows 10 Pro (build 19045), 64-bit";
  fields.product_version = "1.0.0.402";
  fields.site_url = "s01";
  fields.module_name = "abc";
  fields.module_version = "1.0.0.1";
  fields.result_code = 17;
  fields.serial = "A1B2-C3D4";
  return fields;
}

// Fields go out in one fixed order under fixed names. Every byte that is not an ASCII letter or
// digit is percent-encoded in upper-case hex, including dots, dashes, commas and spaces, and 17
// becomes 0017. A zero return means the query was built.
TEST(SetupLogQuery, FieldsInOrderEachEncoded) {
  std::string query;
  ASSERT_EQ(0, BuildSetupLogQuery(SampleFields(), &query));
  EXPECT_EQ(
      "userSerial=1a2b3c4d&browserType=chrome&browserVer=120%2E0%2E6099%2E71"
      "&userAgent=Mozilla%2F5%2E0%20%28Windows%20NT%2010%2E0%3B%20Win64%3B%20x64%29"
      "&osType=Microsoft%20Windows%2010"
      "&osTypeDetail=Microsoft%20Windows%2010%20Microsoft%20Windows%2010%20Pro%20%28build%2019045%29%2C%2064%2Dbit"
      "&cwVer=1%2E0%2E0%2E402&cwURL=s01&moduleName=abc&moduleVer=1%2E0%2E0%2E1&resultCode=0017"
      "&Serial=A1B2%2DC3D4",
      query);
}

TEST(SetupLogQuery, SetupInfoReportAndUnfilledFields) {
  // A report about the whole setup info names no module; fields the run
  // never filled go out as they are, "(unknown)" included. Query-like
  // characters and ANSI bytes in a value cannot split the query.
  SetupLogQueryFields fields;
  fields.user_serial = "(unknown)";
  fields.user_agent = "a&b=c?d%e+f";
  // Each byte of a value beyond ASCII is encoded on its own, so the bytes arrive unchanged
  // whatever their code page.
  fields.site_url = "\xC7\xD1\xB1\xB9";
  fields.result_code = 1;
  fields.serial = "(unknown)";
  // The query is preset to show that the output replaces what the string held instead of appending
  // to it.
  std::string query = "left over";
  ASSERT_EQ(0, BuildSetupLogQuery(fields, &query));
  EXPECT_EQ(
      "userSerial=%28unknown%29&browserType=&browserVer=&userAgent=a%26b%3Dc%3Fd%25e%2Bf"
      "&osType=&osTypeDetail=&cwVer=&cwURL=%C7%D1%B1%B9&moduleName=&moduleVer=&resultCode=0001"
      "&Serial=%28unknown%29",
      query);
}

// The code is written in decimal, padded with zeros to four characters, and the minus sign takes
// one of them, so -1 gives -001; wider codes are kept whole. Searching between "&resultCode=" and
// "&Serial=" makes the match cover the whole value.
TEST(SetupLogQuery, ResultCodeHasFourDigits) {
  const struct {
    int code;
    const char* text;
  } cases[] = {{0, "0000"}, {3, "0003"}, {17, "0017"}, {2240, "2240"}, {12345, "12345"}, {-1, "-001"}};
  for (const auto& c : cases) {
    SetupLogQueryFields fields;
    fields.result_code = c.code;
    std::string query;
    ASSERT_EQ(0, BuildSetupLogQuery(fields, &query));
    EXPECT_NE(std::string::npos, query.find(std::string("&resultCode=") + c.text + "&Serial=")) << c.code << ": " << query;
  }
}

// Base and path are joined with exactly one slash, whether or not either side brings one, and then
// "?" and the query follow. A path that carries its own scheme, upper case included, replaces the
// base entirely.
TEST(SetupLogQuery, LogUrlFromBaseAndPath) {
  const struct {
    const char* base;
    const char* path;
    const char* url;
  } cases[] = {
      {"http://127.0.0.1:8080", "/log/setup.jsp", "http://127.0.0.1:8080/log/setup.jsp?q=1"},
      {"http://127.0.0.1:8080/", "/log/setup.jsp", "http://127.0.0.1:8080/log/setup.jsp?q=1"},
      {"http://127.0.0.1:8080/admin", "log", "http://127.0.0.1:8080/admin/log?q=1"},
      // The site may name a log server of its own in the path.
      {"http://127.0.0.1:8080", "HTTPS://127.0.0.1:8443/log", "HTTPS://127.0.0.1:8443/log?q=1"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.url, MakeSetupLogUrl(c.base, c.path, "q=1")) << c.base << " " << c.path;
}

// Codes 0 to 17 map to message ids through a table, with 0 giving 0. Anything outside that range,
// such as 18, a negative code or 2240, also gives 0. SetupResultNotifies is false for the
// installed and uninstall-complete results, and true for the failures shown and for an unknown 99.
TEST(SetupResult, TextIdsNoticesAndInstallerStages) {
  const unsigned long ids[] = {0,    2226, 2225, 2227, 2228, 2230, 2232, 2234, 2235,
                               2236, 2237, 2238, 2239, 2270, 2271, 2272, 2273, 2274};
  for (int code = 0; code < 18; ++code) EXPECT_EQ(ids[code], SetupResultTextId(code)) << code;
  EXPECT_EQ(0u, SetupResultTextId(-1));
  EXPECT_EQ(0u, SetupResultTextId(18));
  EXPECT_EQ(0u, SetupResultTextId(2240));

  EXPECT_FALSE(SetupResultNotifies(kSetupInstalled));
  EXPECT_FALSE(SetupResultNotifies(kSetupUninstallComplete));
  EXPECT_TRUE(SetupResultNotifies(kSetupInfoUnreachable));
  EXPECT_TRUE(SetupResultNotifies(kSetupPackageDigest));
  EXPECT_TRUE(SetupResultNotifies(99));
}

// What the log server reads back is what the client wrote, for every
// field, whatever bytes the values hold.
TEST(SetupLogQuery, DecodingGivesBackWhatWasWritten) {
  SetupLogQueryFields odd;
  odd.user_serial = "ffffffff";
  odd.user_agent = "a&b=c?d%e+f %41";
  odd.module_name = "\xC7\xD1\xB1\xB9 module";
  odd.result_code = -1;
  odd.serial = "(unknown)";
  // The default fields give a query in which every value is empty and the code is 0000.
  for (const SetupLogQueryFields& written : {SampleFields(), odd, SetupLogQueryFields()}) {
    std::string query;
    ASSERT_EQ(0, BuildSetupLogQuery(written, &query));
    SetupLogQueryFields read;
    ASSERT_EQ(kSetupLogQueryOk, ParseSetupLogQuery(query, &read)) << query;
    std::string again;
    // Encoding what was decoded must give the very same text, which compares every field at once.
    // The checks after it spell out the fields holding reserved characters, high bytes and a
    // negative code.
    ASSERT_EQ(0, BuildSetupLogQuery(read, &again));
    EXPECT_EQ(query, again);
    EXPECT_EQ(written.user_agent, read.user_agent);
    EXPECT_EQ(written.module_name, read.module_name);
    EXPECT_EQ(written.result_code, read.result_code);
  }
}

// Both the userSerial and resultCode keys must be present, though userSerial may be empty; without
// either the result is NotSetupLog. The first of repeated keys wins, unknown keys and empty pairs
// are ignored, '+' stays a plus, and a percent sign without two hex digits stays literal.
// Percent-encoded digits are decoded before the code is read, and an empty, non-numeric or
// too-large code gives BadCode.
TEST(SetupLogQuery, DecodingOtherQueries) {
  const struct {
    const char* query;
    int result;
    const char* module;  // moduleName read
    int code;
  } cases[] = {
      {"resultCode=0003&userSerial=1&moduleName=%ED%95%9C", kSetupLogQueryOk, "\xED\x95\x9C", 3},
      {"userSerial=1&moduleName=a&moduleName=b&resultCode=17&extra=x", kSetupLogQueryOk, "a", 17},
      {"userSerial=1&moduleName=100%&resultCode=0000", kSetupLogQueryOk, "100%", 0},
      {"userSerial=1&moduleName=a+b%2&resultCode=0000", kSetupLogQueryOk, "a+b%2", 0},
      {"userSerial=&resultCode=0000&&=&moduleName", kSetupLogQueryOk, "", 0},
      {"userSerial=1&moduleName=a", kSetupLogQueryNotSetupLog, "", 0},
      {"resultCode=0001", kSetupLogQueryNotSetupLog, "", 0},
      {"", kSetupLogQueryNotSetupLog, "", 0},
      {"userSerial=1&resultCode=00x1", kSetupLogQueryBadCode, "", 0},
      {"userSerial=1&resultCode=", kSetupLogQueryBadCode, "", 0},
      {"userSerial=1&resultCode=99999999999", kSetupLogQueryBadCode, "", 0},
      {"userSerial=1&resultCode=%30%31", kSetupLogQueryOk, "", 1},
  };
  for (const auto& c : cases) {
    SetupLogQueryFields fields;
    // The preset shows that the output is reset: moduleName reads empty when it is missing, has no
    // '=', or the query is rejected.
    fields.module_name = "left over";
    EXPECT_EQ(c.result, ParseSetupLogQuery(c.query, &fields)) << c.query;
    EXPECT_EQ(c.module, fields.module_name) << c.query;
    EXPECT_EQ(c.code, fields.result_code) << c.query;
  }
}

}  // namespace
}  // namespace corvale
