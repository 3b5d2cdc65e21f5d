#include "admin/cabinet_member_name.h"

#include "admin/inf_install_plan.h"

namespace corvale {

bool IsCabinetMemberName(const std::string& name) {
  if (name.empty()) return false;
  std::string::size_type start = 0;
  for (;;) {
    std::string::size_type slash = name.find_first_of("\\/", start);
    std::string piece = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!IsPlainFileName(piece)) return false;
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

}  // namespace corvale
