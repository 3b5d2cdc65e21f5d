/*
 * Gives the user-visible texts: first a site override taken from the "skellanuimsg" parameter for
 * the system UI language, then the exe's string table. The table is read block by block, trying
 * Korean or English first according to the user UI language, then the other.
 */
#include "admin/win/ui_text.h"

#include <windows.h>

#include "admin/parameter_map.h"
#include "admin/ui_text_override.h"
#include "core/win/wide_text.h"

namespace corvale {

namespace {

// A string ID selects block id/16+1 and entry id%16. For example, ID 2240 is entry 0 of block 141.
const int kStringsPerBlock = 16;

// The string `id` from the block resource of exactly `language`; false when
// that table has no such block. String blocks hold sixteen counted texts.
bool FindTableText(unsigned long id, WORD language, std::wstring* text) {
  HMODULE module = GetModuleHandleW(NULL);
  HRSRC found = FindResourceExW(module, MAKEINTRESOURCEW(6) /* RT_STRING */,
                                MAKEINTRESOURCEW(id / kStringsPerBlock + 1), language);
  if (found == NULL) return false;
  HGLOBAL loaded = LoadResource(module, found);
  const WORD* data = loaded != NULL ? static_cast<const WORD*>(LockResource(loaded)) : NULL;
  if (data == NULL) return false;
  const WORD* end = data + SizeofResource(module, found) / sizeof(WORD);
  // Each entry is a length WORD followed by that many characters, so an empty entry takes one
  // WORD. Every step is checked against the resource's end.
  for (unsigned long index = 0; index < id % kStringsPerBlock; ++index) {
    if (data >= end) return false;
    data += 1 + *data;
  }
  // The selected entry must fit inside the resource, or no text is returned.
  if (data >= end || data + 1 + *data > end) return false;
  text->assign(reinterpret_cast<const wchar_t*>(data + 1), *data);
  return true;
}

}  // namespace

std::wstring LoadTableText(unsigned long id, unsigned short language) {
  const WORD korean = MAKELANGID(LANG_KOREAN, SUBLANG_KOREAN);
  const WORD english = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
  // A Korean UI tries Korean and then English; any other language tries English and then Korean.
  WORD first = PRIMARYLANGID(language) == LANG_KOREAN ? korean : english;
  std::wstring text;
  if (FindTableText(id, first, &text)) return text;
  if (FindTableText(id, first == korean ? english : korean, &text)) return text;
  return std::wstring();
}

std::wstring LoadUiText(unsigned long id) {
  std::wstring text;
  // The override is looked up for the system default UI language, but the table uses the user
  // default UI language.
  std::wstring messages = ToWide(Parameters().Get("skellanuimsg"));
  if (FindUiTextOverride(messages, id, GetSystemDefaultUILanguage(), &text)) return text;
  return LoadTableText(id, GetUserDefaultUILanguage());
}

}  // namespace corvale
