// The install manager's user-visible texts: the site's own text from
// "skellanuimsg" when it has one for the ID, else the string table of the
// UI language (Korean or English).
#ifndef CORVALE_ADMIN_WIN_UI_TEXT_H
#define CORVALE_ADMIN_WIN_UI_TEXT_H

#include <string>

namespace corvale {

// Empty when neither the site nor the string table has a text for `id`.
std::wstring LoadUiText(unsigned long id);

// The string-table text alone, from the table of `language` (Korean for a
// Korean language, English for every other).
std::wstring LoadTableText(unsigned long id, unsigned short language);

}  // namespace corvale

#endif
