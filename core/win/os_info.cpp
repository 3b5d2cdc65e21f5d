/*
 * Detects the OS name, bit count and major.minor version, correcting the compatibility-reported
 * numbers through registry and boot-store values, and caches the three facts in the environment
 * properties. GetOsInfo is the entry point and IsVistaOrLater builds on it. The version and
 * architecture helpers are shared with the display-name code, and IsWow64 asks the running process
 * directly.
 */
#include "core/win/os_info.h"

#include <cstdio>

#include "core/environment_properties.h"
#include "core/version_compare.h"
#include "core/text_util.h"
#include "core/win/registry.h"

namespace corvale {

namespace {

const char kCurrentVersionKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion";
const char kBootDefaultKey[] =
    "BCD00000000\\Objects\\{9dea862c-5cdd-4e70-acc1-f32b344d4795}\\Elements\\23000003";

typedef void(WINAPI* GetNativeSystemInfoFn)(LPSYSTEM_INFO);
typedef BOOL(WINAPI* IsWow64ProcessFn)(HANDLE, PBOOL);

}  // namespace

bool QueryVersionInfo(OSVERSIONINFOEXW* version) {
  ZeroMemory(version, sizeof(*version));
  version->dwOSVersionInfoSize = sizeof(*version);  // 284 bytes
  return GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(version)) != FALSE;
}

WORD NativeProcessorArchitecture() {
  SYSTEM_INFO info;
  ZeroMemory(&info, sizeof(info));
  // Missing before XP; the ordinary query then tells the same on 32-bit Windows.
  GetNativeSystemInfoFn native = reinterpret_cast<GetNativeSystemInfoFn>(
      GetProcAddress(GetModuleHandleW(L"kernel32"), "GetNativeSystemInfo"));
  if (native != NULL) {
    native(&info);
  } else {
    GetSystemInfo(&info);
  }
  return info.wProcessorArchitecture;
}

bool RefineWindowsVersion(int* major, int* minor) {
  const int reported_major = *major;
  // Refinement is only tried when the query already says 10 or the registry's
  // CurrentMajorVersionNumber is 10; a missing value reads as -1 and ends it here.
  if (*major != 10 && RegReadDword(HKEY_LOCAL_MACHINE, kCurrentVersionKey, "CurrentMajorVersionNumber", 0) != 10) {
    return false;
  }
  // This boot-store value names another object whose description element decides the major number;
  // if either read comes back empty, both numbers stay as they were.
  std::string entry = RegReadString(HKEY_LOCAL_MACHINE, kBootDefaultKey, "Element", 0);
  if (entry.empty()) return false;
  std::string description = RegReadString(
      HKEY_LOCAL_MACHINE, "BCD00000000\\Objects\\" + entry + "\\Elements\\12000004", "Element", 0);
  if (description.empty()) return false;
  // Any description other than these two exact texts gives 12.
  if (description == "Windows 10") {
    *major = 10;
  } else if (description == "Windows 11") {
    *major = 11;
  } else {
    *major = 12;
  }
  // Without the minor number in the registry: a program told 6.2 (or 6.3)
  // was told the minor of the old version, which says nothing about this
  // one, so it is 0; a program that already sees 10 was told the real one.
  int registry_minor = RegReadDword(HKEY_LOCAL_MACHINE, kCurrentVersionKey, "CurrentMinorVersionNumber", 0);
  // A missing CurrentMinorVersionNumber reads as -1. For example, a query that said 6.2 on a
  // "Windows 11" entry then becomes 11.0, while one that said 10.x keeps x.
  if (registry_minor >= 0) {
    *minor = registry_minor;
  } else if (reported_major < 10) {
    *minor = 0;
  }
  return true;
}

int GetOsInfo(OsInfo* info) {
  *info = OsInfo();
  EnvironmentProperties& properties = CurrentEnvironmentProperties();
  std::string name = properties.Get(kLocalOsName);
  std::string bits = properties.Get(kLocalOsBit);
  std::string version = properties.Get(kLocalOsVersion);
  // Values present in all three properties win over detection; if even one is missing, the version
  // is detected again and all three are overwritten.
  if (!name.empty() && !bits.empty() && !version.empty()) {
    info->name = name;
    info->bits = AtoiText(bits);
    info->version = version;
    return kOsInfoOk;
  }

  OSVERSIONINFOEXW os;
  if (!QueryVersionInfo(&os)) return kOsInfoVersionQueryFailed;
  if (os.dwPlatformId != VER_PLATFORM_WIN32_NT) return kOsInfoNotNt;
  WORD architecture = NativeProcessorArchitecture();
  int bit_count;
  // Only x86 and x64 are recognised; any other architecture fails without storing anything.
  if (architecture == PROCESSOR_ARCHITECTURE_INTEL) {
    bit_count = 32;
  } else if (architecture == PROCESSOR_ARCHITECTURE_AMD64) {
    bit_count = 64;
  } else {
    return kOsInfoUnknownArchitecture;
  }
  int major = static_cast<int>(os.dwMajorVersion);
  int minor = static_cast<int>(os.dwMinorVersion);
  RefineWindowsVersion(&major, &minor);
  char text[32];
  std::snprintf(text, sizeof(text), "%d.%d", major, minor);

  info->name = "windows";
  info->bits = bit_count;
  // For example "6.1" or "10.0".
  info->version = text;
  properties.Set(kLocalOsName, info->name);
  properties.Set(kLocalOsBit, bit_count == 64 ? "64" : "32");
  properties.Set(kLocalOsVersion, info->version);
  return kOsInfoOk;
}

bool IsVistaOrLater() {
  OsInfo os;
  if (GetOsInfo(&os) != kOsInfoOk) return false;
  int order = CompareVersion(os.version, "6.0");
  // A version equal to or newer than 6.0 counts; an older or unreadable version gives false.
  return order == kVersionEqual || order == kVersionInstalledNewer;
}

bool IsWow64() {
  IsWow64ProcessFn is_wow64 = reinterpret_cast<IsWow64ProcessFn>(
      GetProcAddress(GetModuleHandleW(L"kernel32"), "IsWow64Process"));
  // Without the export the process is treated as not running under WOW64, and a failing call also
  // gives false.
  if (is_wow64 == NULL) return false;
  BOOL wow64 = FALSE;
  if (!is_wow64(GetCurrentProcess(), &wow64)) return false;
  return wow64 != FALSE;
}

}  // namespace corvale
