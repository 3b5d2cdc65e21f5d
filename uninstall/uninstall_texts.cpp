#include "uninstall/uninstall_texts.h"

namespace corvale {

namespace {

const unsigned long kPrimaryLanguageMask = 0x3FF;
const unsigned long kLanguageKorean = 0x12;

// The label ends in the version with nothing after it: each piece below
// brings its own leading space where one belongs.
const wchar_t kProductLabel[] = L"Hestra Corvale 1.0.0.402";

// " 을(를) 제거하시겠습니까?", " 제거", " 정상적으로 삭제되었습니다."
const wchar_t kKoreanQuestion[] = L" \uC744(\uB97C) \uC81C\uAC70\uD558\uC2DC\uACA0\uC2B5\uB2C8\uAE4C?";
const wchar_t kKoreanCaption[] = L" \uC81C\uAC70";
const wchar_t kKoreanCompletion[] = L" \uC815\uC0C1\uC801\uC73C\uB85C \uC0AD\uC81C\uB418\uC5C8\uC2B5\uB2C8\uB2E4.";

const wchar_t kEnglishQuestion[] = L"Are you sure you want to remove?";
const wchar_t kEnglishCaption[] = L" UnInstall";
const wchar_t kEnglishCompletion[] = L"Un-installation has succeeded.";

}  // namespace

bool IsKoreanLocale(unsigned long locale_id) { return (locale_id & kPrimaryLanguageMask) == kLanguageKorean; }

UninstallTexts SelectUninstallTexts(unsigned long locale_id) {
  bool korean = IsKoreanLocale(locale_id);
  UninstallTexts texts;
  texts.question = std::wstring(kProductLabel) + (korean ? kKoreanQuestion : kEnglishQuestion);
  texts.caption = std::wstring(kProductLabel) + (korean ? kKoreanCaption : kEnglishCaption);
  texts.completion = std::wstring(kProductLabel) + (korean ? kKoreanCompletion : kEnglishCompletion);
  return texts;
}

}  // namespace corvale
