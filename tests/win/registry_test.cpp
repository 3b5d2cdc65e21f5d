/*
 * Checks the registry helpers against the live registry: string and DWORD reads and writes,
 * existence checks, subkey listing, tree deletion and key recreation, in HKEY_CURRENT_USER and in
 * both views of HKEY_LOCAL_MACHINE. A missing value reads as an empty string or as -1, and a write
 * answers 0 when it succeeds. Every test starts and ends with the test key removed from all three
 * places, so the tests share no state and can run in any order.
 */
#include "core/win/registry.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/win/support/denied_key.h"

namespace corvale {
namespace {

// A relative path used under whichever root a test picks; tests append subkeys to it.
const char kTestKey[] = "Software\\CorvaleTest\\Registry";

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The results are ignored because the key is usually absent. View 0 is the process's own view,
    // and 32 and 64 pick a view explicitly; both HKEY_LOCAL_MACHINE views are cleared because
    // tests write to each.
    RegDeleteTree(HKEY_CURRENT_USER, kTestKey, 0);
    RegDeleteTree(HKEY_LOCAL_MACHINE, kTestKey, 32);
    RegDeleteTree(HKEY_LOCAL_MACHINE, kTestKey, 64);
  }
  // Reusing SetUp removes whatever a failed test left behind before the next test starts.
  void TearDown() override { SetUp(); }
};

TEST_F(RegistryTest, WriteReadAndMissingValues) {
  // Before any write, a missing key reads as an empty string and as -1, not as an error.
  EXPECT_EQ("", RegReadString(HKEY_CURRENT_USER, kTestKey, "name", 0));
  EXPECT_EQ(-1, RegReadDword(HKEY_CURRENT_USER, kTestKey, "count", 0));
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kTestKey, "name", 0));

  ASSERT_EQ(0, RegWriteString(HKEY_CURRENT_USER, kTestKey, "name", "C:\\Program Files\\x", 0));
  EXPECT_EQ("C:\\Program Files\\x", RegReadString(HKEY_CURRENT_USER, kTestKey, "name", 0));
  EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, kTestKey, "name", 0));
  // A missing value under a key that exists also reads as -1.
  EXPECT_EQ(-1, RegReadDword(HKEY_CURRENT_USER, kTestKey, "missing", 0));

  // The default value has the empty name.
  ASSERT_EQ(0, RegWriteString(HKEY_CURRENT_USER, kTestKey, "", "dflt", 0));
  EXPECT_EQ("dflt", RegReadString(HKEY_CURRENT_USER, kTestKey, "", 0));
}

TEST_F(RegistryTest, LongValuesCountAsAbsent) {
  std::string fits(259, 'a');   // 259 units + terminator stored without it: 518 bytes
  // At 261 characters, two past the 259 that still fit, the write still answers 0. The value then
  // reads back as an empty string and is reported absent, so an empty read does not prove that
  // nothing was written.
  std::string too_long(261, 'b');
  ASSERT_EQ(0, RegWriteString(HKEY_CURRENT_USER, kTestKey, "fits", fits, 0));
  ASSERT_EQ(0, RegWriteString(HKEY_CURRENT_USER, kTestKey, "long", too_long, 0));
  EXPECT_EQ(fits, RegReadString(HKEY_CURRENT_USER, kTestKey, "fits", 0));
  EXPECT_EQ("", RegReadString(HKEY_CURRENT_USER, kTestKey, "long", 0));
  EXPECT_FALSE(RegValueExists(HKEY_CURRENT_USER, kTestKey, "long", 0));
}

TEST_F(RegistryTest, DwordsUnderLocalMachine) {
  // RegWriteDword and RegDeleteValue take no root. The read through HKEY_LOCAL_MACHINE below shows
  // that this is where they act.
  ASSERT_EQ(0, RegWriteDword(kTestKey, "count", 42, 0));
  EXPECT_EQ(42, RegReadDword(HKEY_LOCAL_MACHINE, kTestKey, "count", 0));
  EXPECT_TRUE(RegDeleteValue(kTestKey, "count", 0));
  // Deleting the same value a second time answers false.
  EXPECT_FALSE(RegDeleteValue(kTestKey, "count", 0));
  EXPECT_EQ(-1, RegReadDword(HKEY_LOCAL_MACHINE, kTestKey, "count", 0));
}

TEST_F(RegistryTest, ViewsAreSeparateUnderWow64) {
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  // Outside WOW64 this test fails rather than skips, because only there are the 32-bit and 64-bit
  // views distinct.
  ASSERT_TRUE(wow64) << "tests run as a 32-bit process in a 64-bit prefix";

  ASSERT_EQ(0, RegWriteString(HKEY_LOCAL_MACHINE, kTestKey, "v", "in32", 32));
  ASSERT_EQ(0, RegWriteString(HKEY_LOCAL_MACHINE, kTestKey, "v", "in64", 64));
  EXPECT_EQ("in32", RegReadString(HKEY_LOCAL_MACHINE, kTestKey, "v", 32));
  EXPECT_EQ("in64", RegReadString(HKEY_LOCAL_MACHINE, kTestKey, "v", 64));
  // The process's own view of a 32-bit process is the 32-bit one.
  EXPECT_EQ("in32", RegReadString(HKEY_LOCAL_MACHINE, kTestKey, "v", 0));

  // Deleting the 64-bit tree leaves the 32-bit copy at the same path in place.
  EXPECT_TRUE(RegDeleteTree(HKEY_LOCAL_MACHINE, kTestKey, 64));
  EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kTestKey, 64, false));
  EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, kTestKey, 32, false));
}

TEST_F(RegistryTest, EnumerateDeleteTreeAndRecreate) {
  const std::string base = kTestKey;
  ASSERT_EQ(0, RegWriteString(HKEY_CURRENT_USER, base + "\\b\\deep\\deeper", "x", "1", 0));
  ASSERT_EQ(0, RegWriteString(HKEY_CURRENT_USER, base + "\\a", "x", "1", 0));
  ASSERT_EQ(0, RegWriteString(HKEY_CURRENT_USER, base + "\\c", "x", "1", 0));
  // b is written first and has nested keys, yet the list is a, b, c. Only direct children are
  // listed, in the order the registry returns them.
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), RegEnumSubkeys(HKEY_CURRENT_USER, base, 0));
  // A key that does not exist lists as empty rather than failing.
  EXPECT_TRUE(RegEnumSubkeys(HKEY_CURRENT_USER, base + "\\missing", 0).empty());

  // Recreate wipes the whole tree and leaves the key itself, empty.
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, base, 0, true));
  // With true the call above recreated the key; with false it only checks that the key is there.
  EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, base, 0, false));
  EXPECT_TRUE(RegEnumSubkeys(HKEY_CURRENT_USER, base, 0).empty());

  EXPECT_TRUE(RegDeleteTree(HKEY_CURRENT_USER, base, 0));
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, base, 0, false));
  // A tree that is already gone deletes as false.
  EXPECT_FALSE(RegDeleteTree(HKEY_CURRENT_USER, base, 0));
}

// A child that may not be opened (its access list denies everyone) stops
// the deletion: it answers false at once instead of retrying the child
// forever, and the key and the locked child are still there. Once the
// child may be opened again, the tree goes.
TEST_F(RegistryTest, DeleteTreeStopsAtAChildItCannotDelete) {
  const std::string base = kTestKey;
  ASSERT_EQ(0, RegWriteString(HKEY_CURRENT_USER, base + "\\a-locked\\inner", "x", "1", 0));
  ASSERT_EQ(0, RegWriteString(HKEY_CURRENT_USER, base + "\\b-open", "x", "1", 0));
  {
    // The inner block confines the denial to these checks. Once the block closes, the child can be
    // opened again for the final deletion.
    test_support::ScopedDeniedKey denied(HKEY_CURRENT_USER, base + "\\a-locked");
    ASSERT_TRUE(denied.denied());
    EXPECT_FALSE(RegDeleteTree(HKEY_CURRENT_USER, base, 0));
    EXPECT_TRUE(RegKeyExists(HKEY_CURRENT_USER, base, 0, false));
    std::vector<std::string> left = RegEnumSubkeys(HKEY_CURRENT_USER, base, 0);
    ASSERT_FALSE(left.empty());
    // The locked child's name sorts first, so it is the entry checked here; the test does not
    // assert whether b-open survived.
    EXPECT_EQ("a-locked", left[0]);
  }
  EXPECT_TRUE(RegDeleteTree(HKEY_CURRENT_USER, base, 0));
  EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, base, 0, false));
}

// Recreating a key wipes the tree of its own registry view only, and the
// key comes back in that view.
TEST_F(RegistryTest, RecreateKeepsToItsView) {
  const std::string base = kTestKey;
  // Seeds child in both views, with the values in32 and in64.
  for (RegistryView view : {32, 64}) {
    ASSERT_EQ(0, RegWriteString(HKEY_LOCAL_MACHINE, base + "\\child", "v", "in" + std::to_string(view), view));
  }
  const struct {
    RegistryView recreated;
    RegistryView untouched;
  } cases[] = {{64, 32}, {32, 64}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recreated);
    // The untouched view's child is rewritten because the previous case may have wiped it. In case
    // {32, 64}, the first case already recreated view 64 and removed its child, so in64 is written
    // again here before view 32 is recreated.
    ASSERT_EQ(0, RegWriteString(HKEY_LOCAL_MACHINE, base + "\\child", "v", "in" + std::to_string(c.untouched),
                                c.untouched));
    EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, base, c.recreated, true));
    EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, base, c.recreated, false));
    EXPECT_TRUE(RegEnumSubkeys(HKEY_LOCAL_MACHINE, base, c.recreated).empty());
    // The untouched view keeps its child and value; for example, recreating view 64 leaves in32
    // readable in view 32.
    EXPECT_EQ("in" + std::to_string(c.untouched),
              RegReadString(HKEY_LOCAL_MACHINE, base + "\\child", "v", c.untouched));
  }
}

}  // namespace
}  // namespace corvale
