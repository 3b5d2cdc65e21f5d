#include "core/os_display_name.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

OsDisplayFacts Facts(int major, int minor, int product_type, int architecture) {
  OsDisplayFacts f;
  f.major = major;
  f.minor = minor;
  f.build = 1234;
  f.productType = product_type;
  f.architecture = architecture;
  return f;
}

TEST(OsDisplayName, NamesAndDetails) {
  struct Case {
    OsDisplayFacts facts;
    const char* name;
    const char* detail;
  };
  OsDisplayFacts win7 = Facts(6, 1, 1, 9);
  win7.productInfo = 1;
  win7.servicePack = "Service Pack 1";
  win7.build = 7601;
  OsDisplayFacts vista_server = Facts(6, 0, 3, 0);
  vista_server.productInfo = 12;
  OsDisplayFacts win81_pro = Facts(6, 3, 1, 9);
  win81_pro.productInfo = 48;
  OsDisplayFacts unlisted = Facts(6, 2, 1, 0);
  unlisted.productInfo = 101;
  OsDisplayFacts win10_server = Facts(10, 0, 3, 9);
  OsDisplayFacts win11 = Facts(11, 0, 1, 9);
  win11.productInfo = 48;  // editions are not named from 10 on
  OsDisplayFacts later = Facts(12, 0, 3, 9);
  OsDisplayFacts xp_home = Facts(5, 1, 1, 0);
  xp_home.suiteMask = 0x0200;
  xp_home.servicePack = "Service Pack 3";
  OsDisplayFacts xp64 = Facts(5, 2, 1, 9);
  OsDisplayFacts r2 = Facts(5, 2, 3, 0);
  r2.serverR2 = true;
  r2.suiteMask = 0x0002;
  OsDisplayFacts storage = Facts(5, 2, 3, 9);
  storage.suiteMask = 0x2000 | 0x0080;
  OsDisplayFacts web = Facts(5, 2, 3, 0);
  web.suiteMask = 0x0400;
  OsDisplayFacts itanium = Facts(5, 2, 2, 6);
  itanium.suiteMask = 0x0080;
  OsDisplayFacts w2k = Facts(5, 0, 3, 0);
  w2k.suiteMask = 0x0002;
  OsDisplayFacts nt4 = Facts(4, 0, 1, 0);
  OsDisplayFacts not_nt = Facts(6, 1, 1, 0);
  not_nt.nt = false;

  const Case cases[] = {
      {win7, "Microsoft Windows 7", "Ultimate Edition Service Pack 1 (build 7601), 64-bit"},
      {vista_server, "Microsoft Windows Server 2008", "Datacenter Edition (core installation) (build 1234), 32-bit"},
      {win81_pro, "Microsoft Windows 8.1", "Professional (build 1234), 64-bit"},
      {unlisted, "Microsoft Windows 8", " (build 1234), 32-bit"},
      {win10_server, "Microsoft Windows Server Technical Preview",
       "Microsoft Windows Server Technical Preview (build 1234), 64-bit"},
      {win11, "Microsoft Windows 11", "Microsoft Windows 11 (build 1234), 64-bit"},
      {later, "Microsoft Windows 12", "Microsoft Windows 12 (build 1234), 64-bit"},
      {xp_home, "Microsoft Windows XP", "Home Edition Service Pack 3 (build 1234)"},
      {xp64, "Microsoft Windows XP Professional x64 Edition", " (build 1234)"},
      {r2, "Microsoft Windows Server 2003 R2", "Enterprise Edition (build 1234)"},
      {storage, "Microsoft Windows Storage Server 2003", "Datacenter x64 Edition (build 1234)"},
      {web, "Microsoft Windows Server 2003", "Web Edition (build 1234)"},
      {itanium, "Microsoft Windows Server 2003", "Datacenter Edition for Itanium-based Systems (build 1234)"},
      {w2k, "Microsoft Windows 2000", "Advanced Server (build 1234)"},
      {nt4, "", ""},
      {not_nt, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OsDisplayName name = MakeOsDisplayName(c.facts);
    EXPECT_EQ(c.name, name.name);
    EXPECT_EQ(c.detail, name.detail);
  }
}

TEST(OsDisplayName, ProductTypeEditions) {
  EXPECT_EQ("Enterprise Edition", ProductTypeEdition(4));
  EXPECT_EQ("Enterprise Edition", ProductTypeEdition(10));
  EXPECT_EQ("Small Business Server Premium Edition", ProductTypeEdition(25));
  EXPECT_EQ("", ProductTypeEdition(0));
  EXPECT_EQ("", ProductTypeEdition(5));
  EXPECT_EQ("", ProductTypeEdition(0xABCDABCD));
}

}  // namespace
}  // namespace corvale
