// Plugs the library's property store into the core's environment detection,
// so detected values ("LOCAL_OS_NAME", ...) are properties the page can see
// and set, and the core reads the page's user agent from it.
#ifndef CORVALE_MODULE_WIN_LIBRARY_ENVIRONMENT_H
#define CORVALE_MODULE_WIN_LIBRARY_ENVIRONMENT_H

namespace corvale {

// Idempotent; every export that reaches environment detection calls it first.
void UseLibraryEnvironment();

}  // namespace corvale

#endif
