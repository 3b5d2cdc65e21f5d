// Where the test binaries find the deliverables: beside themselves.
#ifndef CORVALE_TESTS_WIN_SUPPORT_TEST_PATHS_H
#define CORVALE_TESTS_WIN_SUPPORT_TEST_PATHS_H

#include <string>

namespace corvale {
namespace test_support {

// Folder of the running test executable, without a trailing backslash.
std::string BinaryDirectory();

}  // namespace test_support
}  // namespace corvale

#endif
