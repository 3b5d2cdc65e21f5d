// The names a cabinet gives its files. They come out of a downloaded
// package and are joined to the folder the cabinet is extracted into, so
// each must name a place inside that folder.
#ifndef CORVALE_ADMIN_CABINET_MEMBER_NAME_H
#define CORVALE_ADMIN_CABINET_MEMBER_NAME_H

#include <string>

namespace corvale {

// A name relative to the extraction folder: pieces between backslashes (or
// slashes), each a plain file name (IsPlainFileName): no empty piece, so no
// leading, doubled or trailing separator, no drive colon, no "." or ".."
// steps and no piece that Windows would shorten into one.
bool IsCabinetMemberName(const std::string& name);
// Why a member name is refused (the first piece's problem, see
// FileNameProblem); empty when it is accepted.
std::string CabinetMemberNameProblem(const std::string& name);

}  // namespace corvale

#endif
