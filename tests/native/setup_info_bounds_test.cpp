// The setup info ends at its first zero byte, and the XML reader never reads
// beyond it, even when the text stops inside a multi-byte UTF-8 character
// (the reader would otherwise step over the whole character, past the end).
#include "core/setup_info.h"

#include <gtest/gtest.h>

#include <string>

namespace corvale {
namespace {

TEST(ParseSetupInfoBounds, TextEndsAtItsFirstZeroByteEvenInsideACharacter) {
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><List><Module name=\"first\"/><Module name=\"a";
  // A four-byte lead byte right before the zero byte: stepping over the
  // character lands on the quote behind it, and the second module would
  // close and a third follow.
  const std::string tail = std::string("\0bc\"/><Module name=\"after\"/></List>", 35);
  for (const char* lead : {"\xF0", "\xE9", "\xC3"}) {
    ModuleChain chain = ParseSetupInfo(head + lead + tail);
    for (const ModuleInfo* m = chain.get(); m != nullptr; m = m->next) {
      EXPECT_NE("after", m->name) << "lead byte " << static_cast<int>(static_cast<unsigned char>(*lead));
    }
  }
  // Text that ends inside a character, with nothing after it.
  for (const char* end : {"\xF0", "\xF0\x9F", "\xE9", "\xC3"}) {
    ModuleChain chain = ParseSetupInfo(head + end);
    ASSERT_NE(nullptr, chain.get());
    EXPECT_EQ("first", chain->name);
  }
}

}  // namespace
}  // namespace corvale
