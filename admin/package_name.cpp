/*
 * Derives a package's saved file name and its kind from its download URL.
 */
#include "admin/package_name.h"

#include "admin/inf_install_plan.h"
#include "core/text_util.h"

namespace corvale {

std::string PackageFileName(const std::string& url) {
  std::string path = url.substr(0, url.find_first_of("?#"));
  std::string::size_type slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return IsPlainFileName(name) ? name : std::string();
}

std::string PackageKind(const std::string& file_name) {
  std::string::size_type dot = file_name.rfind('.');
  if (dot == std::string::npos) return std::string();
  return ToUpperText(file_name.substr(dot + 1));
}

}  // namespace corvale
