// Names of cabinet members and of packages come from downloaded bytes.
// Whatever a name holds, one that is accepted must name a file inside the
// folder it is joined to, as Windows reads the path: every piece stays what
// it says (Windows drops trailing dots and blanks), none steps up or stays
// in place, and nothing names a drive, a stream or a device path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "admin/cabinet_member_name.h"
#include "admin/inf_install_plan.h"
#include "admin/package_name.h"

namespace {

// Whether each piece of `name` between separators is a name Windows keeps
// as it is and that is neither the folder itself nor its parent.
bool EveryPieceNamesAFile(const std::string& name) {
  std::string::size_type start = 0;
  for (;;) {
    std::string::size_type slash = name.find_first_of("\\/", start);
    std::string piece = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    std::string kept = piece;
    while (!kept.empty() && (kept[kept.size() - 1] == '.' || kept[kept.size() - 1] == ' ')) kept.erase(kept.size() - 1);
    if (kept.empty() || kept != piece) return false;
    for (unsigned char c : piece) {
      if (c < 0x20 || c == ':') return false;
    }
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The cabinet hands its names over as C strings.
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string name = bytes.substr(0, bytes.find('\0'));
  if (corvale::IsCabinetMemberName(name) && !EveryPieceNamesAFile(name)) std::abort();

  if (corvale::IsPlainFileName(bytes)) {
    if (bytes.find_first_of("\\/") != std::string::npos || !EveryPieceNamesAFile(bytes)) std::abort();
    if (!corvale::IsCabinetMemberName(bytes)) std::abort();
  }

  // A package's file name from its URL is one plain name or nothing.
  std::string file = corvale::PackageFileName(bytes);
  if (!file.empty() && !corvale::IsPlainFileName(file)) std::abort();
  corvale::PackageKind(file);
  return 0;
}
