// A site's replacement texts for the install manager come in a parameter:
// whatever the text, looking up a text ID either finds nothing or gives the
// text that really stands between that ID's tags.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "admin/ui_text_override.h"

namespace {

std::wstring Tag(const char* format, unsigned long id) {
  char tag[40];
  std::snprintf(tag, sizeof(tag), format, id);
  std::string narrow(tag);
  return std::wstring(narrow.begin(), narrow.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  // First byte: the text ID (small, so that the seeds' tags are hit); second:
  // the UI language; the rest: the messages, two bytes a character when the
  // language byte is odd (wide characters beyond Latin-1 included).
  unsigned long id = data[0] == 0xFF ? 0xFFFFFFFFUL : data[0];
  unsigned short language = (data[1] & 2) ? 1033 : corvale::kKoreanLanguage;
  std::wstring messages;
  if (data[1] & 1) {
    for (size_t i = 2; i + 1 < size; i += 2) messages += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
  } else {
    for (size_t i = 2; i < size; ++i) messages += static_cast<wchar_t>(data[i]);
  }

  std::wstring text = L"left over";
  if (!corvale::FindUiTextOverride(messages, id, language, &text)) {
    if (text != L"left over") std::abort();
    return 0;
  }
  bool korean = language == corvale::kKoreanLanguage;
  std::wstring open = Tag(korean ? "<%lu>" : "<%lueng>", id);
  std::wstring close = Tag(korean ? "</%lu>" : "</%lueng>", id);
  std::wstring::size_type start = messages.find(open);
  if (text.empty() || start == std::wstring::npos) std::abort();
  if (messages.compare(start + open.size(), text.size(), text) != 0) std::abort();
  if (messages.compare(start + open.size() + text.size(), close.size(), close) != 0) std::abort();
  return 0;
}
