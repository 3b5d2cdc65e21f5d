// The file name a package is saved under and the kind it is installed as,
// both taken from its download URL.
#ifndef CORVALE_ADMIN_PACKAGE_NAME_H
#define CORVALE_ADMIN_PACKAGE_NAME_H

#include <string>

namespace corvale {

// The text after the URL's last "/", without a query or fragment; empty
// when that is not a plain file name (see IsPlainFileName), so a URL can
// never make the package land outside the working folder.
std::string PackageFileName(const std::string& url);

// The upper-cased extension after the last ".", empty when there is none:
// "EXE" and "CAB" are installed, every other kind only kept.
std::string PackageKind(const std::string& file_name);

}  // namespace corvale

#endif
