// The setup-info document: the XML list of modules a site requires, turned
// into a chain of ModuleInfo records in document order.
#ifndef CORVALE_CORE_SETUP_INFO_H
#define CORVALE_CORE_SETUP_INFO_H

#include <string>
#include <vector>

#include "core/module_info.h"

namespace corvale {

// Parses the setup-info XML (after the envelope has been opened) and returns
// the chain of its modules: one record for each "Module" child element of
// the document's first element, in document order, with the attribute
// clean-up applied (trimmed name, ";[F]" markers, must "Y", clsid brackets
// and entities) and the "os" / "browser" Conditions copied into the record.
// A missing attribute reads as an empty text.
//
// Returns an empty owner (no chain) when the text is empty, holds no
// element, its first element has no "Module" child, the nesting is too deep
// to parse safely, or memory runs out. Parse errors are otherwise not
// examined: whatever part of the document was read is used. Never throws.
ModuleChain ParseSetupInfo(std::string xml);

// What the parser read beside the records: the texts its clean-up folds
// away, which the site operator's check needs to tell what a client will
// silently read differently from what was written.
struct SetupInfoReading {
  struct Module {
    bool has_must = false;
    std::string must;                          // the "must" attribute as written
    std::vector<std::string> condition_types;  // "type" of every Condition, in order
  };
  bool has_root = false;        // the document has a first element
  std::vector<Module> modules;  // one per record, in chain order
};

// The same parse, also filling `reading` (emptied first; may be null).
ModuleChain ParseSetupInfo(std::string xml, SetupInfoReading* reading);

// Deepest element nesting the parser accepts; the setup info itself needs
// three levels, and refusing absurd depths keeps the recursive XML reader
// from exhausting the stack (1 MB on a Windows thread).
constexpr int kSetupInfoMaxDepth = 256;

}  // namespace corvale

#endif
