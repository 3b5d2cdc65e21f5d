#include "admin/cabinet_member_name.h"

#include "admin/inf_install_plan.h"

namespace corvale {

std::string CabinetMemberNameProblem(const std::string& name) {
  if (name.empty()) return "it is empty";
  std::string::size_type start = 0;
  for (;;) {
    std::string::size_type slash = name.find_first_of("\\/", start);
    std::string piece = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    // An empty piece is a leading separator (the drive's root) or a doubled one.
    if (piece.empty()) return "it would leave its folder";
    std::string problem = FileNameProblem(piece);
    if (!problem.empty()) return problem;
    if (slash == std::string::npos) return std::string();
    start = slash + 1;
  }
}

bool IsCabinetMemberName(const std::string& name) { return CabinetMemberNameProblem(name).empty(); }

}  // namespace corvale
