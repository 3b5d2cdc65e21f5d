// One module of a site's setup info, and the chain of them that the parser
// hands out. The record is the currency shared by the status evaluation, the
// status-list report and the install manager, which all walk the `next` chain.
#ifndef CORVALE_CORE_MODULE_INFO_H
#define CORVALE_CORE_MODULE_INFO_H

#include <cstdint>
#include <memory>
#include <string>

namespace corvale {

// Texts are narrow byte strings exactly as the XML reader delivered them
// (after the parser's own clean-up); a fresh record has every text empty,
// every flag false, `status` "not installed" (1) so that a record nobody
// evaluated is never reported as installed, and every other number 0.
// The record never owns `next`:
// destroying one record leaves the rest of the chain alone, and only
// FreeModuleChain (or a ModuleChain owner) walks and frees a whole chain.
struct ModuleInfo {
  std::string id;
  std::string name;              // blanks trimmed at both ends
  std::string version;           // required version, ";[F]" markers removed
  bool forced = false;           // the version carried ";[F]"
  std::string cab;               // primary package URL
  bool must = false;             // mandatory module ("must" was exactly "Y")
  std::string clsid;             // type prefix and key (see module_type.h)
  std::string option;            // parameter text for a program package
  std::string hash;              // SHA-256 of the package, lowercase hex, or empty
  std::string cab2;              // backup package URL
  std::string helpurl;
  std::int32_t status = 1;       // ModuleStatus verdict, set by the evaluation
  std::string osVersion;         // Condition type "os": "version"
  std::string osBit;             // Condition type "os": "bit"
  std::string browserVersion;    // Condition type "browser": "version"
  std::string browserBit;        // Condition type "browser": "bit"
  std::string browserLanguage;   // Condition type "browser": "language"
  bool installed = false;        // install-manager working field
  std::int32_t fetchResult = 0;  // 0 from the parser; a retrieval's code in its result record
  std::int32_t statusMessage = 0;  // install-manager working field
  std::int32_t selected = 0;       // install-manager working field
  ModuleInfo* next = nullptr;    // next record in document order, or none

  ModuleInfo() = default;
  ModuleInfo(const ModuleInfo&) = delete;
  ModuleInfo& operator=(const ModuleInfo&) = delete;
};

// A new record with every text empty and fetchResult 0 / next none, or
// nullptr when memory runs out. Never throws.
ModuleInfo* CreateModuleInfo();

// Frees one record and its texts; `next` is not followed. nullptr is a no-op.
void DestroyModuleInfo(ModuleInfo* record);

// Frees every record of the chain starting at `head`, walking `next`
// iteratively (a chain of any length cannot exhaust the stack).
void FreeModuleChain(ModuleInfo* head);

// Owner of a whole chain: frees it on every path out of a scope. Use
// get() to walk it and release() to hand the raw head to an older caller.
struct ModuleChainDeleter {
  void operator()(ModuleInfo* head) const { FreeModuleChain(head); }
};
using ModuleChain = std::unique_ptr<ModuleInfo, ModuleChainDeleter>;

// Number of records reachable from `head` (0 for none).
std::size_t CountModuleChain(const ModuleInfo* head);

}  // namespace corvale

#endif
