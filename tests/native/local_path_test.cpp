/*
 * Checks that IsDriveRootedPath accepts only a drive letter, a colon and one slash or backslash as
 * the start of a path, refusing UNC, device-namespace, drive-relative, rootless, digit-drive and
 * empty paths, and a second separator right after the root.
 */
#include "core/local_path.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

TEST(IsDriveRootedPath, OnlyADriveLetterColonAndSeparator) {
  const struct {
    const char* path;
    bool local;
  } cases[] = {
      {"C:\\Program Files (x86)\\Vendor\\x.exe", true},
      {"c:/vendor/x.dll", true},
      {"Z:\\", true},
      {"\\\\host\\share\\x.exe", false},
      {"//host/share/x.exe", false},
      {"\\/host/share/x.exe", false},
      {"/\\host\\share\\x.exe", false},
      {"\\\\?\\C:\\x.exe", false},
      {"\\\\?\\UNC\\host\\share\\x.exe", false},
      {"\\\\.\\pipe\\x", false},
      {"\\??\\C:\\x.exe", false},
      {"C:\\\\host\\share", false},
      {"C:x.exe", false},
      {"\\x.exe", false},
      {"x.exe", false},
      {"1:\\x.exe", false},
      {"C:", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.local, IsDriveRootedPath(c.path)) << c.path;
}

}  // namespace
}  // namespace corvale
