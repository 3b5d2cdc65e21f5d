// Points the product's install-directory value at a folder for one test and
// puts the earlier value back afterwards.
#ifndef CORVALE_TESTS_WIN_SUPPORT_INSTALL_DIRECTORY_H
#define CORVALE_TESTS_WIN_SUPPORT_INSTALL_DIRECTORY_H

#include <string>

namespace corvale {
namespace test_support {

class ScopedInstallDirectory {
 public:
  // An empty directory removes the value for the test.
  explicit ScopedInstallDirectory(const std::string& directory);
  ~ScopedInstallDirectory();
  ScopedInstallDirectory(const ScopedInstallDirectory&) = delete;
  ScopedInstallDirectory& operator=(const ScopedInstallDirectory&) = delete;

 private:
  std::string previous_;
  bool had_previous_;
};

}  // namespace test_support
}  // namespace corvale

#endif
