/*
 * Splits INF text into lines and builds an InfDocument section by section, merging a repeated
 * header into the first section of that name. Find and Value then look up sections and entries by
 * case-insensitive name and return the first match.
 */
#include "admin/inf_document.h"

#include "core/text_util.h"

namespace corvale {

namespace {

const char kBlanks[] = " \t";

std::string TrimBlanksAndTabs(const std::string& text) {
  std::string::size_type first = text.find_first_not_of(kBlanks);
  // A line of only blanks and tabs becomes empty, so it is skipped like an empty line.
  if (first == std::string::npos) return std::string();
  std::string::size_type last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

// The profile functions hand out a quoted value without its quotes.
std::string Unquote(const std::string& value) {
  // Only the outer pair is removed, so a value written ""a"" keeps its inner quotes and a lone
  // quote stays as it is.
  if (value.size() >= 2 && value[0] == '"' && value[value.size() - 1] == '"') {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

InfSection* FindSection(std::vector<InfSection>* sections, const std::string& name) {
  for (InfSection& section : *sections) {
    if (EqualsNoCase(section.name, name)) return &section;
  }
  return nullptr;
}

}  // namespace

const InfSection* InfDocument::Find(const std::string& section) const {
  for (const InfSection& candidate : sections_) {
    if (EqualsNoCase(candidate.name, section)) return &candidate;
  }
  return nullptr;
}

std::string InfDocument::Value(const std::string& section, const std::string& name) const {
  const InfSection* found = Find(section);
  if (found == nullptr) return std::string();
  for (const InfEntry& entry : found->entries) {
    if (EqualsNoCase(entry.name, name)) return entry.value;
  }
  return std::string();
}

InfDocument ParseInfText(const std::string& text) {
  InfDocument document;
  std::string::size_type start = 0;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
  InfSection* current = nullptr;
  while (start < text.size()) {
    std::string::size_type end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Moving past the newline before the checks below means a final line without one still ends
    // the loop, because start then lies beyond the size.
    start = end + 1;
    if (!line.empty() && line[line.size() - 1] == '\r') line.erase(line.size() - 1);
    line = TrimBlanksAndTabs(line);
    if (line.empty() || line[0] == ';') continue;

    if (line[0] == '[') {
      std::string::size_type close = line.find(']');
      // A header without "]" takes the rest of the line as its name, so "[Setup Hooks" still opens
      // that section.
      std::string name = TrimBlanksAndTabs(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      current = FindSection(&document.sections_, name);
      if (current == nullptr) {
        document.sections_.push_back(InfSection());
        // The push_back can move every section, so current is taken again from back() right away
        // rather than kept from before.
        current = &document.sections_.back();
        current->name = name;
      }
      continue;
    }
    if (current == nullptr) continue;

    InfEntry entry;
    std::string::size_type equals = line.find('=');
    if (equals == std::string::npos) {
      entry.name = line;
    } else {
      entry.name = TrimBlanksAndTabs(line.substr(0, equals));
      entry.value = Unquote(TrimBlanksAndTabs(line.substr(equals + 1)));
    }
    current->entries.push_back(entry);
  }
  return document;
}

}  // namespace corvale
