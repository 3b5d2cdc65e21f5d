// Cabinets made by a test at run time, for packages whose INF must name the
// test server's port: one folder, stored without compression (what FDI
// extracts like any other cabinet).
#ifndef CORVALE_TESTS_WIN_SUPPORT_CABINET_WRITER_H
#define CORVALE_TESTS_WIN_SUPPORT_CABINET_WRITER_H

#include <string>
#include <utility>
#include <vector>

namespace corvale {
namespace test_support {

// The bytes of a cabinet holding `files` (name, content) in order.
std::string StoredCabinet(const std::vector<std::pair<std::string, std::string> >& files);

}  // namespace test_support
}  // namespace corvale

#endif
