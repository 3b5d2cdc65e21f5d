// Version items read from the fixture DLLs built with the tests.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace corvale
