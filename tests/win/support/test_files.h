// Whole-file reads and writes for the Windows tests, and the site envelopes
// they seal with the operator's tool.
#ifndef CORVALE_TESTS_WIN_SUPPORT_TEST_FILES_H
#define CORVALE_TESTS_WIN_SUPPORT_TEST_FILES_H

#include <string>

namespace corvale {
namespace test_support {

bool WriteWholeFile(const std::string& path, const std::string& data);
// The file's bytes; false (and `data` empty) when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string* data);
std::string ReadWholeFile(const std::string& path);

// Seals `xml` for `guid` with bin\corvale-seal.exe (encrypted, or clear
// with `clear`); the envelope text, empty when sealing failed. `name` keeps
// the files of concurrent callers apart.
std::string SealSetupInfo(const std::string& xml, const std::string& guid, bool clear, const std::string& name);

// A port on 127.0.0.1 that nobody listens on: bound, noted, released.
int UnusedLoopbackPort();

}  // namespace test_support
}  // namespace corvale

#endif
