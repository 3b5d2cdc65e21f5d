/*
 * Whole-input reading from a file or standard input, output writing to a file or standard output,
 * and failure messages on standard error that hand back an exit code.
 */
#include "tools/seal/tool_io.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace corvale_seal {

bool ReadInput(const std::string& path, std::string* content) {
  if (path == "-") {
    std::ostringstream all;
    all << std::cin.rdbuf();
    *content = all.str();
    // Only bad() counts as failure: empty input sets failbit when nothing is copied, yet still
    // yields an empty string and success.
    return !std::cin.bad();
  }
  std::ifstream in(path.c_str(), std::ios::binary);
  if (!in) return false;
  content->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteOutput(const std::string& path, const std::string& content) {
  if (path.empty()) {
    std::cout.write(content.data(), static_cast<std::streamsize>(content.size()));
    std::cout.flush();
    return static_cast<bool>(std::cout);
  }
  std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // Closing before the check makes a failed final flush report false.
  out.close();
  return static_cast<bool>(out);
}

int Fail(int code, const std::string& message) {
  std::cerr << "corvale-seal: " << message << "\n";
  return code;
}

}  // namespace corvale_seal
