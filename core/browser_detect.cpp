/*
 * Detects the browser by lower-casing both texts, reading the bit count from the platform and then
 * trying three rule groups in order: the leading table, the hand-written Internet Explorer checks,
 * and the trailing table. The table rules go through ApplySimpleRule and VersionAfter, while the
 * IE checks cut their own versions. Results build up in a local BrowserInfo that is copied to out
 * only at the end, so the early returns leave out untouched.
 */
#include "core/browser_detect.h"

#include "core/text_util.h"

namespace corvale {

namespace {

const std::string::size_type npos = std::string::npos;

std::string WithoutChars(const std::string& text, const char* chars) {
  std::string out;
  for (char c : text) {
    if (std::string(chars).find(c) == npos) out.push_back(c);
  }
  return out;
}

// The text after the key word found at `at`, up to the first blank at or
// after the key word, without blanks and slashes.
std::string VersionAfter(const std::string& ua, std::string::size_type at, const char* key) {
  const std::string::size_type start = at + std::char_traits<char>::length(key);
  // The blank search starts at the key word itself. For example, "chrome/120.0 safari" gives
  // "/120.0", which becomes "120.0" once the slash is dropped.
  std::string::size_type end = ua.find(' ', at);
  if (end == npos) end = ua.size();
  return WithoutChars(ua.substr(start, end - start), " /");
}

bool Contains(const std::string& text, const char* word) {
  return text.find(word) != npos;
}

// The simple rules: a key word (and, for some, a second word that must also
// appear), the browser named, and the word the version follows.
struct SimpleRule {
  const char* key;
  const char* also;  // nullptr: the key alone decides
  const char* name;
  const char* version_after;
};

// Tried before the IE checks and the trailing table, because Chromium Edge agents also contain
// "chrome" and "safari"; "edge" comes before "edg" so an "edge/18" agent reads its version after
// the full word.
const SimpleRule kLeadingRules[] = {
    {"edge", nullptr, "edge", "edge"},
    {"edg", nullptr, "edge", "edg"},
};

const SimpleRule kTrailingRules[] = {
    {"opera", "version", "opera", "version"},
    {"opr", nullptr, "opera", "opr"},
    {"chrome", nullptr, "chrome", "chrome"},
    {"firefox", nullptr, "firefox", "firefox"},
    {"safari", "version", "safari", "version"},
};

bool ApplySimpleRule(const SimpleRule& rule, const std::string& ua, BrowserInfo* out) {
  if (!Contains(ua, rule.key)) return false;
  if (rule.also != nullptr && !Contains(ua, rule.also)) return false;
  out->name = rule.name;
  // Each version_after word is the rule's key or its also word, both already found above, so this
  // find does not miss.
  out->version = VersionAfter(ua, ua.find(rule.version_after), rule.version_after);
  return true;
}

}  // namespace

int DetectBrowser(const std::string& user_agent, const std::string& platform, BrowserInfo* out) {
  const std::string ua = ToLowerText(user_agent);
  const std::string lower_platform = ToLowerText(platform);
  const std::string::size_type win = lower_platform.find("win");
  if (win == npos) return kBrowserNotWindows;
  // The text after "win" is read by the atoi rule: "win64" gives 64, and "windows" gives "dows",
  // which is 0.
  const int bits = AtoiText(lower_platform.substr(win + 3));

  BrowserInfo found;
  found.platformBits = bits;
  bool matched = false;
  for (const SimpleRule& rule : kLeadingRules) {
    if (ApplySimpleRule(rule, ua, &found)) {
      matched = true;
      break;
    }
  }

  if (!matched) {
    const std::string::size_type msie = ua.find("msie");
    const std::string::size_type trident = ua.find("trident");
    // "rv:" counts only when it comes after "trident".
    const std::string::size_type rv = trident == npos ? npos : ua.find("rv:", trident);
    // "msie" is checked before "rv:", so an agent carrying both takes the msie path.
    if (msie != npos) {
      const std::string::size_type start = msie + 4;
      const std::string::size_type semicolon = ua.find(';', start);
      if (semicolon == npos) return kBrowserMsieUnterminated;
      found.name = "ie";
      found.version = WithoutChars(ua.substr(start, semicolon - start), " ");
      matched = true;
    } else if (rv != npos) {
      const std::string::size_type start = rv + 3;
      const std::string::size_type paren = ua.find(')', start);
      if (paren == npos) return kBrowserTridentUnterminated;
      std::string::size_type end = ua.find(';', start);
      // The version ends at the nearer of ')' and ';'. For example, "trident/7.0; rv:11.0) like
      // gecko" has no ';' after "rv:", so the paren ends it and the version is "11.0".
      if (end == npos || paren < end) end = paren;
      found.name = "ie";
      found.version = WithoutChars(ua.substr(start, end - start), " ");
      matched = true;
    }
  }

  if (!matched) {
    for (const SimpleRule& rule : kTrailingRules) {
      // When nothing matches, the name and version stay empty and the result is still
      // kBrowserDetected.
      if (ApplySimpleRule(rule, ua, &found)) break;
    }
  }

  if (out != nullptr) *out = found;
  return kBrowserDetected;
}

}  // namespace corvale
