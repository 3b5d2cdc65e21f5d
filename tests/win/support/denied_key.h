// A registry key that nobody may open for the length of a test (a deny-all
// entry for Everyone in its access list); the earlier list is put back at
// the end. Wine checks key access lists as Windows does.
#ifndef CORVALE_TESTS_WIN_SUPPORT_DENIED_KEY_H
#define CORVALE_TESTS_WIN_SUPPORT_DENIED_KEY_H

#include <windows.h>

#include <string>
#include <vector>

namespace corvale {
namespace test_support {

class ScopedDeniedKey {
 public:
  // Creates the key when it is missing (32-bit view, as the product sees it).
  ScopedDeniedKey(HKEY root, const std::string& path);
  ~ScopedDeniedKey();
  ScopedDeniedKey(const ScopedDeniedKey&) = delete;
  ScopedDeniedKey& operator=(const ScopedDeniedKey&) = delete;

  bool denied() const { return denied_; }

 private:
  HKEY root_;
  std::wstring path_;
  std::vector<BYTE> previous_;  // the self-relative descriptor with the earlier list
  bool denied_ = false;
};

}  // namespace test_support
}  // namespace corvale

#endif
