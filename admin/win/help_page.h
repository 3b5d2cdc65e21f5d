// Opening a failed module's help page. The install manager runs elevated
// (from Vista on), and whatever it opens would run with its rights: a help
// URL from the setup info is opened only when it is a web page, and then as
// the desktop's user, through the desktop shell.
#ifndef CORVALE_ADMIN_WIN_HELP_PAGE_H
#define CORVALE_ADMIN_WIN_HELP_PAGE_H

#include <string>

namespace corvale {

// True when the page was handed to the shell. A URL that fails
// IsWebPageUrl is never opened. An elevated manager opens it through the
// desktop's shell (IShellDispatch2::ShellExecute of the shell window that
// runs the desktop, so it starts unelevated); when that shell cannot be
// reached the page is not opened (a debug line says so).
bool OpenHelpPage(const std::wstring& url);

}  // namespace corvale

#endif
