/*
 * Cuts a text past the limit and appends its full byte length.
 */
#include "core/report_text.h"

namespace corvale {

std::string QuotedForReport(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  return text.substr(0, limit) + "\n  ... (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace corvale
