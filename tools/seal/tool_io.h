// What every command of corvale-seal reads, writes and says on failure.
#ifndef CORVALE_TOOLS_SEAL_TOOL_IO_H_
#define CORVALE_TOOLS_SEAL_TOOL_IO_H_

#include <string>

namespace corvale_seal {

// Reads a whole file, or standard input for "-"; false when it cannot.
bool ReadInput(const std::string& path, std::string* content);
// Writes the bytes to the file (replaced), or to standard output for an
// empty path; false when they were not all written.
bool WriteOutput(const std::string& path, const std::string& content);
// Prints "corvale-seal: <message>" on standard error and returns the code.
int Fail(int code, const std::string& message);

}  // namespace corvale_seal

#endif  // CORVALE_TOOLS_SEAL_TOOL_IO_H_
