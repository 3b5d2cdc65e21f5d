// Registry access with an explicit registry view: 32 for the 32-bit view, 64
// for the 64-bit view, anything else (0 by convention) for the process's own.
// Failures read as empty text, -1 or false; writers return 0, 1 or 2.
#ifndef CORVALE_CORE_WIN_REGISTRY_H
#define CORVALE_CORE_WIN_REGISTRY_H

#include <windows.h>

#include <string>
#include <vector>

// The SDK maps these names to its own A/W functions; ours take their place.
#undef RegDeleteValue
#undef RegDeleteTree

namespace corvale {

typedef int RegistryView;

// Access masks of a view for reading, deleting and writing.
REGSAM ReadMask(RegistryView view);
REGSAM DeleteMask(RegistryView view);
REGSAM WriteMask(RegistryView view);

bool RegKeyExists(HKEY root, const std::string& key, RegistryView view, bool recreate);
bool RegValueExists(HKEY root, const std::string& key, const std::string& value_name, RegistryView view);
std::string RegReadString(HKEY root, const std::string& key, const std::string& value_name,
                          RegistryView view);
int RegReadDword(HKEY root, const std::string& key, const std::string& value_name, RegistryView view);
std::vector<std::string> RegEnumSubkeys(HKEY root, const std::string& key, RegistryView view);
bool RegDeleteTree(HKEY root, const std::string& key, RegistryView view);

// Writers (the install manager's): 0 success, 1 key neither created nor
// opened, 2 the value was not stored.
int RegWriteString(HKEY root, const std::string& key, const std::string& value_name,
                   const std::string& text, RegistryView view);
int RegWriteDword(const std::string& key, const std::string& value_name, DWORD number, RegistryView view);
bool RegDeleteValue(const std::string& key, const std::string& value_name, RegistryView view);

}  // namespace corvale

#endif
