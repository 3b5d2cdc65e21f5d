/*
 * Gathers raw operating-system facts from the version query, a system metric and the optional
 * GetProductInfo export, and reads the C: volume serial. The display names and the serial text are
 * stored in the environment properties only when they are not there yet.
 */
#include "core/win/os_display_info.h"

#include <windows.h>

#include <cstdio>

#include "core/environment_properties.h"
#include "core/win/os_info.h"
#include "core/win/wide_text.h"

namespace corvale {

namespace {

typedef BOOL(WINAPI* GetProductInfoFn)(DWORD, DWORD, DWORD, DWORD, PDWORD);
const int kServerR2Metric = 89;  // SM_SERVERR2

}  // namespace

bool QueryOsDisplayFacts(OsDisplayFacts* facts) {
  *facts = OsDisplayFacts();
  OSVERSIONINFOEXW os;
  if (!QueryVersionInfo(&os)) return false;
  facts->nt = os.dwPlatformId == VER_PLATFORM_WIN32_NT;
  int major = static_cast<int>(os.dwMajorVersion);
  int minor = static_cast<int>(os.dwMinorVersion);
  // The numbers the query reports may be the compatibility ones, so the same refinement GetOsInfo
  // uses corrects them before they are kept.
  RefineWindowsVersion(&major, &minor);
  facts->major = major;
  facts->minor = minor;
  facts->build = static_cast<int>(os.dwBuildNumber);
  facts->productType = os.wProductType;
  facts->suiteMask = os.wSuiteMask;
  facts->architecture = NativeProcessorArchitecture();
  facts->servicePack = ToNarrow(os.szCSDVersion, sizeof(os.szCSDVersion) / sizeof(os.szCSDVersion[0]));
  facts->serverR2 = GetSystemMetrics(kServerR2Metric) != 0;
  // Missing before Vista, where no product type number exists.
  GetProductInfoFn product_info = reinterpret_cast<GetProductInfoFn>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetProductInfo"));
  DWORD type = 0;
  // When the export is missing or the call fails, productInfo keeps the value from the reset at
  // the top.
  if (product_info != NULL &&
      product_info(os.dwMajorVersion, os.dwMinorVersion, os.wServicePackMajor, os.wServicePackMinor, &type)) {
    facts->productInfo = type;
  }
  return true;
}

std::string VolumeSerialText() {
  DWORD serial = 0;
  if (!GetVolumeInformationW(L"C:\\", NULL, 0, &serial, NULL, NULL, NULL, 0)) {
    // A failed query gives all bits set, which prints as "ffffffff"; eight hex digits fit easily
    // in the 16 chars.
    serial = static_cast<DWORD>(-1);
  }
  char text[16];
  std::snprintf(text, sizeof(text), "%lx", static_cast<unsigned long>(serial));
  return text;
}

void FillOsDisplayProperties() {
  EnvironmentProperties& properties = CurrentEnvironmentProperties();
  // Both names are written together from one query, so either one being empty recomputes both; a
  // failing query leaves them empty for the next call.
  if (properties.Get(kLocalMsOsName).empty() || properties.Get(kLocalMsOsDetailName).empty()) {
    OsDisplayFacts facts;
    if (QueryOsDisplayFacts(&facts)) {
      OsDisplayName name = MakeOsDisplayName(facts);
      properties.Set(kLocalMsOsName, name.name);
      properties.Set(kLocalMsOsDetailName, name.detail);
    }
  }
  if (properties.Get(kLocalVolumeInfo).empty()) properties.Set(kLocalVolumeInfo, VolumeSerialText());
}

}  // namespace corvale
