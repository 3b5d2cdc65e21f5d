#include "core/local_path.h"

namespace corvale {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool IsDriveRootedPath(const std::string& path) {
  if (path.size() < 3) return false;
  if (!IsLetter(path[0]) || path[1] != ':' || !IsSeparator(path[2])) return false;
  // "C:\\host" is still local to Windows, but nothing we look up is written
  // that way; refusing it keeps the rule simple to state.
  return path.size() == 3 || !IsSeparator(path[3]);
}

}  // namespace corvale
