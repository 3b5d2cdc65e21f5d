// The uninstaller's question, caption and completion texts, each beginning
// with the product label.
#ifndef CORVALE_UNINSTALL_UNINSTALL_TEXTS_H
#define CORVALE_UNINSTALL_UNINSTALL_TEXTS_H

#include <string>

namespace corvale {

struct UninstallTexts {
  std::wstring question;
  std::wstring caption;
  std::wstring completion;
};

// Korean when the primary language of the locale id (its low 10 bits) is
// Korean, English for every other language.
bool IsKoreanLocale(unsigned long locale_id);
UninstallTexts SelectUninstallTexts(unsigned long locale_id);

}  // namespace corvale

#endif
