// The sections and entries of a package's INF file, read from its text the
// way the private-profile functions read it: sections in file order, names
// compared without regard to case, one pair of quotes around a value
// dropped. The text comes from a downloaded package, so any byte sequence
// must give a document (possibly empty), never a failure.
#ifndef CORVALE_ADMIN_INF_DOCUMENT_H
#define CORVALE_ADMIN_INF_DOCUMENT_H

#include <string>
#include <vector>

namespace corvale {

struct InfEntry {
  std::string name;
  std::string value;
};

struct InfSection {
  std::string name;
  std::vector<InfEntry> entries;  // in file order
};

class InfDocument {
 public:
  // Sections in the order of their first header; a header that repeats an
  // earlier name adds its entries to that section.
  const std::vector<InfSection>& Sections() const { return sections_; }
  // The section of that name (any case), or null.
  const InfSection* Find(const std::string& section) const;
  // The first entry's value with that name (any case), or empty.
  std::string Value(const std::string& section, const std::string& name) const;

 private:
  friend InfDocument ParseInfText(const std::string& text);
  std::vector<InfSection> sections_;
};

// Lines end at "\n" (a "\r" before it is dropped); blanks and tabs around
// names and values are ignored; ";" starts a comment line; lines before the
// first header and empty lines are skipped; a line without "=" is an entry
// with an empty value. A UTF-8 byte-order mark is skipped.
InfDocument ParseInfText(const std::string& text);

}  // namespace corvale

#endif
