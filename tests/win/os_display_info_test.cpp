// The install manager's machine description under Wine (Windows 7 by default).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/environment_properties.h"
#include "core/win/os_display_info.h"

namespace corvale {
namespace {

class OsDisplayInfoTest : public ::testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  // Blanks the three properties, so FillOsDisplayProperties treats them as missing.
  void Clear() {
    EnvironmentProperties& properties = CurrentEnvironmentProperties();
    properties.Set(kLocalMsOsName, "");
    properties.Set(kLocalMsOsDetailName, "");
    properties.Set(kLocalVolumeInfo, "");
  }
};

TEST_F(OsDisplayInfoTest, FillsFromTheSystemOnce) {
  OsDisplayFacts facts;
  ASSERT_TRUE(QueryOsDisplayFacts(&facts));
  // Version 6.1 is Windows 7, and architecture 9 is PROCESSOR_ARCHITECTURE_AMD64, which matches
  // the 64-bit detail below.
  EXPECT_EQ(6, facts.major);
  EXPECT_EQ(1, facts.minor);
  EXPECT_EQ(9, facts.architecture);

  DWORD serial = 0;
  ASSERT_TRUE(GetVolumeInformationW(L"C:\\", NULL, 0, &serial, NULL, NULL, NULL, 0));
  char expected_serial[16];
  // Lowercase hex without padding, the form the stored property is compared in.
  std::snprintf(expected_serial, sizeof(expected_serial), "%lx", static_cast<unsigned long>(serial));

  FillOsDisplayProperties();
  EnvironmentProperties& properties = CurrentEnvironmentProperties();
  EXPECT_EQ("Microsoft Windows 7", properties.Get(kLocalMsOsName));
  const std::string detail = properties.Get(kLocalMsOsDetailName);
  // The build number varies with the Wine version, so only the detail's suffix is checked.
  EXPECT_NE(std::string::npos, detail.find(" (build " + std::to_string(facts.build) + "), 64-bit")) << detail;
  EXPECT_EQ(expected_serial, properties.Get(kLocalVolumeInfo));

  // Values already there stay; a missing name brings both back.
  properties.Set(kLocalMsOsDetailName, "kept");
  properties.Set(kLocalVolumeInfo, "beef");
  FillOsDisplayProperties();
  EXPECT_EQ("kept", properties.Get(kLocalMsOsDetailName));
  EXPECT_EQ("beef", properties.Get(kLocalVolumeInfo));
  // Clearing only the name refills name and detail again; the detail comes back identical to the
  // first fill.
  properties.Set(kLocalMsOsName, "");
  FillOsDisplayProperties();
  EXPECT_EQ("Microsoft Windows 7", properties.Get(kLocalMsOsName));
  EXPECT_EQ(detail, properties.Get(kLocalMsOsDetailName));
}

}  // namespace
}  // namespace corvale
