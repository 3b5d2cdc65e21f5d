/*
 * Turns the version facts the system reports into two texts for the setup log: a base name and a
 * detail line. MakeOsDisplayName drives the work. BaseName supplies the name from the major and
 * minor version and the product type. The edition that starts the detail comes from
 * ProductTypeEdition for major 6, repeats the name from major 10 on, and comes from
 * Windows5Edition for any other major. The service pack, build number and, from major 6 on, the
 * bitness are then appended.
 */
#include "core/os_display_name.h"

#include <cstdio>

namespace corvale {

namespace {

const int kWorkstation = 1;
const int kArchitectureIntel = 0;
const int kArchitectureItanium = 6;
const int kArchitectureAmd64 = 9;

const unsigned kSuiteEnterprise = 0x0002;
const unsigned kSuiteDatacenter = 0x0080;
const unsigned kSuitePersonal = 0x0200;
const unsigned kSuiteBlade = 0x0400;
const unsigned kSuiteStorageServer = 0x2000;
const unsigned kSuiteComputeServer = 0x4000;
const unsigned kSuiteHomeServer = 0x8000;

// Majors are tested from the top down, so any major of 12 or more is named Windows 12. Within
// majors 6 and 5, the minor picks the release and the workstation flag picks the client or server
// name. An unknown minor or major gives an empty name.
std::string BaseName(const OsDisplayFacts& f) {
  const bool workstation = f.productType == kWorkstation;
  if (f.major >= 12) return "Microsoft Windows 12";
  if (f.major == 11) return "Microsoft Windows 11";
  if (f.major == 10) return workstation ? "Microsoft Windows 10" : "Microsoft Windows Server Technical Preview";
  if (f.major == 6) {
    switch (f.minor) {
      case 0: return workstation ? "Microsoft Windows Vista" : "Microsoft Windows Server 2008";
      case 1: return workstation ? "Microsoft Windows 7" : "Microsoft Windows Server 2008 R2";
      case 2: return workstation ? "Microsoft Windows 8" : "Microsoft Windows Server 2012";
      case 3: return workstation ? "Microsoft Windows 8.1" : "Microsoft Windows Server 2012 R2";
      default: return std::string();
    }
  }
  if (f.major == 5) {
    if (f.minor == 2) {
      // For 5.2 the order decides: the R2 metric wins over every suite bit, then storage and home
      // server, and only a workstation on x64 is the XP x64 edition. Anything else is Server 2003.
      if (f.serverR2) return "Microsoft Windows Server 2003 R2";
      if (f.suiteMask & kSuiteStorageServer) return "Microsoft Windows Storage Server 2003";
      if (f.suiteMask & kSuiteHomeServer) return "Microsoft Windows Home Server";
      if (workstation && f.architecture == kArchitectureAmd64) return "Microsoft Windows XP Professional x64 Edition";
      return "Microsoft Windows Server 2003";
    }
    if (f.minor == 1) return "Microsoft Windows XP";
    if (f.minor == 0) return "Microsoft Windows 2000";
  }
  return std::string();
}

// Suite bits are tested in order of precedence, Datacenter before Enterprise. Itanium and x64
// servers get their own names, and Itanium with neither bit gives no edition. A 5.2 workstation
// gets no edition at all.
std::string Windows5Edition(const OsDisplayFacts& f) {
  const bool workstation = f.productType == kWorkstation;
  const unsigned suite = f.suiteMask;
  if (f.minor == 2) {
    if (workstation) return std::string();
    if (f.architecture == kArchitectureItanium) {
      if (suite & kSuiteDatacenter) return "Datacenter Edition for Itanium-based Systems";
      if (suite & kSuiteEnterprise) return "Enterprise Edition for Itanium-based Systems";
      return std::string();
    }
    if (f.architecture == kArchitectureAmd64) {
      if (suite & kSuiteDatacenter) return "Datacenter x64 Edition";
      if (suite & kSuiteEnterprise) return "Enterprise x64 Edition";
      return "Standard x64 Edition";
    }
    if (suite & kSuiteComputeServer) return "Compute Cluster Edition";
    if (suite & kSuiteDatacenter) return "Datacenter Edition";
    if (suite & kSuiteEnterprise) return "Enterprise Edition";
    if (suite & kSuiteBlade) return "Web Edition";
    return "Standard Edition";
  }
  // On 5.1 only the personal bit decides, whatever the product type.
  if (f.minor == 1) return (suite & kSuitePersonal) ? "Home Edition" : "Professional";
  if (f.minor == 0) {
    if (workstation) return "Professional";
    if (suite & kSuiteDatacenter) return "Datacenter Server";
    if (suite & kSuiteEnterprise) return "Advanced Server";
    return "Server";
  }
  return std::string();
}

}  // namespace

// Numbers 4 and 10 share a text, and any number not listed gives an empty edition.
std::string ProductTypeEdition(unsigned product_info) {
  switch (product_info) {
    case 1: return "Ultimate Edition";
    case 2: return "Home Basic Edition";
    case 3: return "Home Premium Edition";
    case 4:
    case 10: return "Enterprise Edition";
    case 6: return "Business Edition";
    case 7: return "Standard Edition";
    case 8: return "Datacenter Edition";
    case 9: return "Small Business Server";
    case 11: return "Starter Edition";
    case 12: return "Datacenter Edition (core installation)";
    case 13: return "Standard Edition (core installation)";
    case 14: return "Enterprise Edition (core installation)";
    case 15: return "Enterprise Edition for Itanium-based Systems";
    case 17: return "Web Server Edition";
    case 18: return "Cluster Server Edition";
    case 25: return "Small Business Server Premium Edition";
    case 48: return "Professional";
    default: return std::string();
  }
}

OsDisplayName MakeOsDisplayName(const OsDisplayFacts& facts) {
  OsDisplayName out;
  // Not NT, or major 4 and below: both texts stay empty.
  if (!facts.nt || facts.major <= 4) return out;
  out.name = BaseName(facts);
  if (facts.major >= 10) {
    // Example: major 10, workstation, build 1234, architecture 0 gives "Microsoft Windows 10
    // (build 1234), 32-bit".
    out.detail = out.name;
  } else if (facts.major == 6) {
    out.detail = ProductTypeEdition(facts.productInfo);
  } else {
    out.detail = Windows5Edition(facts);
  }
  if (!facts.servicePack.empty()) out.detail += " " + facts.servicePack;
  // 40 bytes hold " (build )" plus the sign and digits of any int.
  char build[40];
  std::snprintf(build, sizeof(build), " (build %d)", facts.build);
  out.detail += build;
  // Itanium and any other architecture value get no bitness suffix.
  if (facts.major >= 6) {
    if (facts.architecture == kArchitectureAmd64) out.detail += ", 64-bit";
    else if (facts.architecture == kArchitectureIntel) out.detail += ", 32-bit";
  }
  return out;
}

}  // namespace corvale
