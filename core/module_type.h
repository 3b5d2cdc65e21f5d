// A module's type and key, both written into its identifier (the "clsid"
// attribute of the setup info): "TYPE:key", or a bare class identifier or
// MIME type. The type decides where the installed copy is looked for.
#ifndef CORVALE_CORE_MODULE_TYPE_H
#define CORVALE_CORE_MODULE_TYPE_H

#include <string>

#include "core/module_info.h"

namespace corvale {

// Type names as ModuleTypeName spells them.
extern const char kModuleTypeActiveX[];       // "ACTIVEX": key is a class identifier in braces
extern const char kModuleTypeNpapi[];         // "NPAPI": key is a MIME type
extern const char kModuleTypePontara[];       // "PONTARA": key is a bridge registration
extern const char kModuleTypeApplication[];   // "APPLICATION": key is a service name
extern const char kModuleTypeApplication2[];  // "APPLICATION2": key is a ConditionString
extern const char kModuleTypeUnknown[];       // "UNKNOWN": never found

enum ModuleType {
  kActiveXModule,
  kNpapiModule,
  kPontaraModule,
  kApplicationModule,
  kApplication2Module,
  kUnknownModule,
};

// Identifier with exactly one ':': the word before it, upper-cased, when it
// is one of the five type names, else "UNKNOWN". Any other identifier
// (no ':' or more than one, e.g. "LOCAL;C:\x.exe" after "APPLICATION2:")
// is bare: "ACTIVEX" when it looks like "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"
// (at least 38 characters, '{' first, '}' at 37, '-' at 9, 14, 19, 24),
// else "NPAPI".
std::string ModuleTypeName(const std::string& clsid);
std::string ModuleTypeName(const ModuleInfo& module);

// The text after the single ':' of a typed identifier, else the whole text.
std::string ModuleKey(const std::string& clsid);
std::string ModuleKey(const ModuleInfo& module);

// The same decision as ModuleTypeName, as a value to switch on.
ModuleType ModuleTypeOf(const std::string& clsid);
ModuleType ModuleTypeOf(const ModuleInfo& module);

// True for a bare class identifier of the shape described above.
bool LooksLikeClassId(const std::string& text);

}  // namespace corvale

#endif
