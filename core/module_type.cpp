/*
 * Maps a module identifier to its ModuleType through the kTypes table, which pairs each exported
 * name with its enum value, and splits out the key after a single ':'. The ModuleInfo overloads
 * pass the record's clsid.
 */
#include "core/module_type.h"

#include <vector>

#include "core/text_util.h"

namespace corvale {

const char kModuleTypeActiveX[] = "ACTIVEX";
const char kModuleTypeNpapi[] = "NPAPI";
const char kModuleTypePontara[] = "PONTARA";
const char kModuleTypeApplication[] = "APPLICATION";
const char kModuleTypeApplication2[] = "APPLICATION2";
const char kModuleTypeUnknown[] = "UNKNOWN";

namespace {

struct TypeEntry {
  const char* name;
  ModuleType type;
};

// NameOf searches this table by enum value and ModuleTypeOf by name.
const TypeEntry kTypes[] = {
    {kModuleTypeActiveX, kActiveXModule},
    {kModuleTypeNpapi, kNpapiModule},
    {kModuleTypePontara, kPontaraModule},
    {kModuleTypeApplication, kApplicationModule},
    {kModuleTypeApplication2, kApplication2Module},
    {kModuleTypeUnknown, kUnknownModule},
};

const char* NameOf(ModuleType type) {
  for (const TypeEntry& entry : kTypes) {
    if (entry.type == type) return entry.name;
  }
  return kModuleTypeUnknown;
}

}  // namespace

// Only the length and the five punctuation positions are tested. The characters between them are
// not examined, and text after position 37 is allowed.
bool LooksLikeClassId(const std::string& text) {
  return text.size() >= 38 && text[0] == '{' && text[37] == '}' && text[9] == '-' &&
         text[14] == '-' && text[19] == '-' && text[24] == '-';
}

ModuleType ModuleTypeOf(const std::string& clsid) {
  const std::vector<std::string> pieces = SplitText(clsid, ":");
  if (pieces.size() == 2) {
    // Upper-casing lets "activex:" and "ActiveX:" match the same entry; the key after the colon
    // keeps its case.
    const std::string word = ToUpperText(pieces[0]);
    for (const TypeEntry& entry : kTypes) {
      // The UNKNOWN entry never matches by name; "UNKNOWN:x" reaches the return below and ends as
      // kUnknownModule all the same.
      if (entry.type != kUnknownModule && word == entry.name) return entry.type;
    }
    return kUnknownModule;
  }
  // Anything not shaped like a braced class identifier is taken as a MIME type.
  return LooksLikeClassId(clsid) ? kActiveXModule : kNpapiModule;
}

std::string ModuleTypeName(const std::string& clsid) {
  return NameOf(ModuleTypeOf(clsid));
}

std::string ModuleKey(const std::string& clsid) {
  const std::vector<std::string> pieces = SplitText(clsid, ":");
  return pieces.size() == 2 ? pieces[1] : clsid;
}

std::string ModuleTypeName(const ModuleInfo& module) { return ModuleTypeName(module.clsid); }
std::string ModuleKey(const ModuleInfo& module) { return ModuleKey(module.clsid); }
ModuleType ModuleTypeOf(const ModuleInfo& module) { return ModuleTypeOf(module.clsid); }

}  // namespace corvale
