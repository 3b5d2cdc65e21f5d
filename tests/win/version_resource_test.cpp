// Version items read from the fixture DLLs built with the tests.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/win/version_resource.h"
#include "tests/win/support/fixture_files.h"

namespace corvale {
namespace {

using testing_support::FixturePath;

TEST(VersionResource, SingleTranslationIsReadInItsOwnLanguage) {
  // Korean strings, whatever the user's language: the one pair decides.
  const std::string dll = FixturePath("version_single.dll");
  EXPECT_EQ("1.2.3.4", ReadVersionResource(dll, "ProductVersion"));
  EXPECT_EQ("1.2.0.0", ReadVersionResource(dll, "FileVersion"));
  EXPECT_EQ("application/x-corvale-single|application/x-corvale-other", ReadVersionResource(dll, "MimeType"));
}

TEST(VersionResource, TwoTranslationsUseTheUserDefaultLanguage) {
  const std::string dll = FixturePath("version_multi.dll");
  std::string product;
  std::string mime;
  switch (GetUserDefaultLangID()) {
    case 0x0409:
      product = "4.0.9.0";
      mime = "application/x-corvale-english";
      break;
    case 0x0412:
      product = "4.1.2.0";
      mime = "application/x-corvale-korean";
      break;
    default:  // no table in that language
      break;
  }
  EXPECT_EQ(product, ReadVersionResource(dll, "ProductVersion"));
  EXPECT_EQ(mime, ReadVersionResource(dll, "MimeType"));
}

TEST(VersionResource, OtherItemsAndFilesGiveNothing) {
  const std::string dll = FixturePath("version_single.dll");
  struct Case {
    std::string path, item;
  } cases[] = {
      {dll, "CompanyName"},     // a real item, but not one we read
      {dll, "productversion"},  // item names are exact
      {dll, ""},
      {FixturePath("missing.dll"), "ProductVersion"},
      {"", "ProductVersion"},
      {FixturePath(""), "FileVersion"},  // a folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " / " + c.item);
    EXPECT_EQ("", ReadVersionResource(c.path, c.item));
  }
}

// Damaged files must read as "no version", never bring the caller down.
TEST(VersionResource, DamagedFilesGiveNothing) {
  std::vector<char> dll;
  HANDLE source = CreateFileA(FixturePath("version_single.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, NULL,
                              OPEN_EXISTING, 0, NULL);
  ASSERT_NE(INVALID_HANDLE_VALUE, source);
  dll.resize(GetFileSize(source, NULL));
  DWORD got = 0;
  ReadFile(source, &dll[0], static_cast<DWORD>(dll.size()), &got, NULL);
  CloseHandle(source);
  ASSERT_EQ(dll.size(), got);

  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"damaged_empty.dll", ""},
      {"damaged_text.dll", "not a program at all"},
      {"damaged_head.dll", std::string(&dll[0], 512)},
      {"damaged_half.dll", std::string(&dll[0], dll.size() / 2)},
      {"damaged_tail.dll", std::string(&dll[0], dll.size() - 64)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = FixturePath(c.name);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    if (!c.bytes.empty()) WriteFile(file, c.bytes.data(), static_cast<DWORD>(c.bytes.size()), &written, NULL);
    CloseHandle(file);
    std::string version = ReadVersionResource(path, "ProductVersion");
    // A cut that leaves the resource whole may still read; anything else is empty.
    EXPECT_TRUE(version.empty() || version == "1.2.3.4") << version;
    DeleteFileA(path.c_str());
  }
}

}  // namespace
}  // namespace corvale
