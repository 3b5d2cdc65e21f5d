// Directory macros of module conditions and package paths: "{sysDrive}",
// "{winDir}", "{system32Dir}", "{programFilesDir}", "{romancing}" (roaming
// application data), "{local}" and "{localLow}".
//
// only32: the module is a 32-bit program and lives in the 32-bit folders.
// real:   the module names the machine's own folders, which a 32-bit process
//         on 64-bit Windows would otherwise see redirected (ignored with only32).
#ifndef CORVALE_CORE_WIN_PATH_MACROS_H
#define CORVALE_CORE_WIN_PATH_MACROS_H

#include <string>

namespace corvale {

// Empty for a token that is not a known "{...}" macro.
std::string ExpandPathMacro(const std::string& token, bool only32, bool real);

// Expands every backslash-separated piece that is a macro; empty pieces at
// the start vanish, so a leading backslash is dropped.
std::string ExpandPathMacros(const std::string& path, bool only32, bool real);

}  // namespace corvale

#endif
