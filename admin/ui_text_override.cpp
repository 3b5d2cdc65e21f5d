/*
 * Finds a site-supplied replacement for one numbered UI text inside a single tagged string, using
 * the bare-number tags on Korean systems and the "eng"-suffixed tags on all others.
 */
#include "admin/ui_text_override.h"

#include <cstdio>
#include <cwchar>

namespace corvale {

namespace {

std::wstring Tag(const char* format, unsigned long id) {
  char tag[40] = {0};
  std::snprintf(tag, sizeof(tag), format, id);
  return std::wstring(tag, tag + std::char_traits<char>::length(tag));
}

}  // namespace

bool FindUiTextOverride(const std::wstring& messages, unsigned long id, unsigned short ui_language,
                        std::wstring* text) {
  if (messages.empty()) return false;
  bool korean = ui_language == kKoreanLanguage;
  // For id 7 on a non-Korean system the tags are <7eng> and </7eng>. The closing tag is searched
  // for only from the opening tag onward.
  std::wstring open = Tag(korean ? "<%lu>" : "<%lueng>", id);
  std::wstring close = Tag(korean ? "</%lu>" : "</%lueng>", id);
  std::wstring::size_type start = messages.find(open);
  if (start == std::wstring::npos) return false;
  std::wstring::size_type end = messages.find(close, start);
  std::wstring::size_type body = start + open.size();
  // end <= body also rejects an empty text such as <7eng></7eng>.
  if (end == std::wstring::npos || end <= body) return false;
  text->assign(messages, body, end - body);
  return true;
}

}  // namespace corvale
