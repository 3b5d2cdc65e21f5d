// A site can replace any user-visible text of the install manager through
// the "skellanuimsg" parameter: the text for ID n stands between <n> and
// </n> for Korean systems, between <neng> and </neng> for all others.
#ifndef CORVALE_ADMIN_UI_TEXT_OVERRIDE_H
#define CORVALE_ADMIN_UI_TEXT_OVERRIDE_H

#include <string>

namespace corvale {

const unsigned short kKoreanLanguage = 1042;  // LANGID of Korean (Korea)

// True with `text` set when `messages` holds a non-empty text for `id`
// between the tags of the UI language; the first opening tag counts.
bool FindUiTextOverride(const std::wstring& messages, unsigned long id, unsigned short ui_language,
                        std::wstring* text);

}  // namespace corvale

#endif
