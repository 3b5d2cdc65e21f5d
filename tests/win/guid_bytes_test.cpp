// The platform-free GUID reading must give exactly what the system's own
// CLSIDFromString gives once its first three fields are put most significant
// first, or signatures made for a site would not match on Windows.
#include "core/guid_bytes.h"

#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <cstring>

#include "core/win/wide_text.h"

namespace corvale {
namespace {

void SystemGuidBytes(const std::string& text, unsigned char bytes[16]) {
  CLSID clsid;
  std::memset(&clsid, 0, sizeof(clsid));
  std::wstring wide = ToWide(text);
  ASSERT_EQ(S_OK, CLSIDFromString(const_cast<LPOLESTR>(wide.c_str()), &clsid)) << text;
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(clsid.Data1 >> (24 - 8 * i));
  bytes[4] = static_cast<unsigned char>(clsid.Data2 >> 8);
  bytes[5] = static_cast<unsigned char>(clsid.Data2);
  bytes[6] = static_cast<unsigned char>(clsid.Data3 >> 8);
  bytes[7] = static_cast<unsigned char>(clsid.Data3);
  std::memcpy(bytes + 8, clsid.Data4, 8);
}

TEST(GuidTextToBytes, SameAsClsidFromString) {
  const char* texts[] = {
      "{4f2c9a61-7b3e-4d58-a0c2-6e91b5d7f384}",
      "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}",
      "{6F9619FF-8b86-D011-b42d-00C04fc964FF}",
      "{00000000-0000-0000-0000-000000000000}",
      "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}",
      "{80000001-8002-8003-0405-060708090a0b}",
  };
  for (const char* text : texts) {
    unsigned char expected[16];
    SystemGuidBytes(text, expected);
    unsigned char bytes[16];
    EXPECT_TRUE(GuidTextToBytes(text, bytes)) << text;
    EXPECT_EQ(0, std::memcmp(expected, bytes, 16)) << text;
  }
}

}  // namespace
}  // namespace corvale
