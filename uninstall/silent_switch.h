// Whether the uninstaller's command line asks for a run without questions.
#ifndef CORVALE_UNINSTALL_SILENT_SWITCH_H
#define CORVALE_UNINSTALL_SILENT_SWITCH_H

#include <string>

namespace corvale {

// True exactly when the whole command line, case-folded and trimmed of
// white space at both ends, is "/s" or "/silence". Anything more (a further
// word, another switch) means the user is asked.
bool IsSilentCommandLine(const std::wstring& command_line);

}  // namespace corvale

#endif
