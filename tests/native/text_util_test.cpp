/*
 * Tests the text helpers: splitting on a separator, replacing every match, trimming blanks,
 * byte-wise case mapping, classic atoi parsing, and cutting long answers short for reports.
 */
#include "core/text_util.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

typedef std::vector<std::string> Pieces;

TEST(SplitText, KeepsEmptyPiecesAndTrailingSeparator) {
  // A separator at the start or end gives an empty piece ("a;;b;" gives four pieces). Only fully
  // empty input gives no pieces at all.
  EXPECT_EQ((Pieces{"a", "", "b", ""}), SplitText("a;;b;", ";"));
  EXPECT_EQ(Pieces{}, SplitText("", ";"));
  EXPECT_EQ((Pieces{"", ""}), SplitText(";", ";"));
  EXPECT_EQ((Pieces{"a", "b"}), SplitText("a::b", "::"));
  EXPECT_EQ(Pieces{"abc"}, SplitText("abc", ";"));
}

TEST(ReplaceAll, ContinuesAfterInsertedText) {
  // The scan resumes after each inserted text. "\\\\\\" holds three backslashes; the first two
  // become one and the third is kept, so the result is never collapsed again.
  EXPECT_EQ("\\\\", ReplaceAll("\\\\\\", "\\\\", "\\"));  // three backslashes leave two
  EXPECT_EQ("aXXa", ReplaceAll("aXa", "X", "XX"));        // no endless growth
  // An empty pattern leaves the text unchanged instead of looping.
  EXPECT_EQ("abc", ReplaceAll("abc", "", "z"));
  EXPECT_EQ("", ReplaceAll("", "a", "b"));
  EXPECT_EQ("", ReplaceAll("aaa", "a", ""));
}

TEST(TrimSpaces, StripsBlanksOnly) {
  // Only space characters are stripped. Tabs and newlines at either end are kept.
  EXPECT_EQ("\tx", TrimSpaces("  \tx  "));
  EXPECT_EQ("", TrimSpaces("    "));
  EXPECT_EQ("a b", TrimSpaces(" a b "));
  EXPECT_EQ("x\n", TrimSpaces("x\n"));
}

TEST(CaseMapping, WholeTextByteByByte) {
  EXPECT_EQ("ABC-1", ToUpperText("aBc-1"));
  EXPECT_EQ("abc-1", ToLowerText("AbC-1"));
  EXPECT_TRUE(EqualsNoCase("Setup.EXE", "setup.exe"));
  EXPECT_FALSE(EqualsNoCase("setup.ex", "setup.exe"));
}

TEST(AtoiText, ClassicRule) {
  EXPECT_EQ(12, AtoiText("  12ab"));
  EXPECT_EQ(-3, AtoiText("-3"));
  EXPECT_EQ(0, AtoiText("x1"));
  EXPECT_EQ(0, AtoiText(""));
  // Values beyond the int range clamp to 2147483647 rather than wrapping.
  EXPECT_EQ(2147483647, AtoiText("99999999999"));
}

}  // namespace
}  // namespace corvale

#include "core/report_text.h"

namespace corvale {
namespace {

TEST(QuotedForReport, LongAnswersAreCutWithTheirLength) {
  EXPECT_EQ("short", QuotedForReport("short", 5));
  // A text longer than the limit is cut to the limit, then a newline and "  ... (N bytes)" are
  // added, where N is the full length.
  EXPECT_EQ("abc\n  ... (6 bytes)", QuotedForReport("abcdef", 3));
  EXPECT_EQ("", QuotedForReport("", 0));
}

}  // namespace
}  // namespace corvale
