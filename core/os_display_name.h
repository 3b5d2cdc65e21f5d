// The operating system's display name for the install manager's setup log
// ("Microsoft Windows 7", "Ultimate Edition Service Pack 1 (build 7601),
// 64-bit"), made from the facts the system reports.
#ifndef CORVALE_CORE_OS_DISPLAY_NAME_H
#define CORVALE_CORE_OS_DISPLAY_NAME_H

#include <string>

namespace corvale {

struct OsDisplayFacts {
  bool nt = true;               // Windows NT platform
  int major = 0;                // after the boot-entry refinement
  int minor = 0;
  int build = 0;
  int productType = 1;          // 1 workstation, 2 domain controller, 3 server
  unsigned suiteMask = 0;       // VER_SUITE_* bits
  int architecture = 0;         // 0 x86, 6 Itanium, 9 x64
  std::string servicePack;      // e.g. "Service Pack 1", or empty
  unsigned productInfo = 0;     // the system's product type number (Vista and later)
  bool serverR2 = false;        // the R2 system metric is set
};

struct OsDisplayName {
  std::string name;    // "LOCAL_MSOS_NAME"
  std::string detail;  // "LOCAL_MSOS_DETAILNAME"
};

// Both texts empty for anything older than Windows 2000 or not NT.
OsDisplayName MakeOsDisplayName(const OsDisplayFacts& facts);

// The edition text of a Vista-or-later product type number; empty for a
// number without a name.
std::string ProductTypeEdition(unsigned product_info);

}  // namespace corvale

#endif
