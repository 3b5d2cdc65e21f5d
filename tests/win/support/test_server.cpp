/*
 * Locates the servers that the ctest fixtures started. Each Load reads the server folder from an
 * environment variable and the port numbers from files the server left there. The other methods
 * then build URLs and Windows paths from that state, so Load must succeed first; before that the
 * ports are 0 and the folder is empty. The Unix folders are reached through Wine's Z: drive.
 */
#include "tests/win/support/test_server.h"

#include "tests/win/support/test_files.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "core/text_util.h"

namespace corvale {
namespace test_support {

bool TestServer::Load(std::string* reason) {
  char dir[1024];
  DWORD length = GetEnvironmentVariableA("CORVALE_TEST_SERVER", dir, sizeof(dir));
  // GetEnvironmentVariableA returns 0 when the variable is unset and the size it needs when the
  // buffer is too small, so both cases are refused.
  if (length == 0 || length >= sizeof(dir)) {
    *reason = "CORVALE_TEST_SERVER is not set: run through ctest (fixture http_server)";
    return false;
  }
  dir_ = dir;
  std::string ports;
  if (!ReadWholeFile(WindowsPath("ports.env"), &ports)) {
    *reason = "no ports.env in " + dir_ + ": the test server did not start";
    return false;
  }
  // Lines look like "CORVALE_HTTP_PORT=8080". A line without exactly one '=' is skipped, unknown
  // keys are ignored, and a repeated key keeps its last value.
  for (const std::string& line : SplitText(ports, "\n")) {
    std::vector<std::string> pair = SplitText(line, "=");
    if (pair.size() != 2) continue;
    if (pair[0] == "CORVALE_HTTP_PORT") http_port_ = AtoiText(pair[1]);
    if (pair[0] == "CORVALE_HTTPS_PORT") https_port_ = AtoiText(pair[1]);
  }
  // Both ports must have been found; one missing port fails the whole load.
  if (http_port_ <= 0 || https_port_ <= 0) {
    *reason = "ports.env in " + dir_ + " names no ports";
    return false;
  }
  return true;
}

std::string TestServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(http_port_) + path;
}

std::string TestServer::SecureUrl(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(https_port_) + path;
}

// Wine maps the Unix root to drive Z:.
std::string TestServer::WindowsPath(const std::string& relative) const {
  // For dir_ "/tmp/srv" and "ports.env" this gives "Z:\tmp\srv\ports.env".
  return ReplaceAll("Z:" + dir_ + "/" + relative, "/", "\\");
}

bool TestServer::WriteDocument(const std::string& relative, const std::string& content) const {
  std::string path = WindowsPath("www/" + relative);
  // The search starts at index 3, past "Z:\", and creates each parent folder of the file in turn;
  // a folder that already exists simply fails to be created again.
  for (size_t slash = path.find('\\', 3); slash != std::string::npos;
       slash = path.find('\\', slash + 1)) {
    CreateDirectoryA(path.substr(0, slash).c_str(), NULL);
  }
  FILE* file = fopen(path.c_str(), "wb");
  if (file == NULL) return false;
  bool written = fwrite(content.data(), 1, content.size(), file) == content.size();
  return fclose(file) == 0 && written;
}

std::string TestServer::ReadAccessLog() const {
  std::string log;
  ReadWholeFile(WindowsPath("access.log"), &log);
  return log;
}

bool FaultServer::Load(std::string* reason) {
  char dir[1024];
  DWORD length = GetEnvironmentVariableA("CORVALE_FAULT_SERVER", dir, sizeof(dir));
  if (length == 0 || length >= sizeof(dir)) {
    *reason = "CORVALE_FAULT_SERVER is not set: run through ctest (fixture fault_server)";
    return false;
  }
  // Unlike TestServer, this class keeps its folder already in Windows form with the Z: prefix.
  dir_ = ReplaceAll(std::string("Z:") + dir, "/", "\\");
  std::string port;
  if (!ReadWholeFile(dir_ + "\\port", &port) || AtoiText(port) <= 0) {
    *reason = "no port in " + dir_ + ": the fault server did not start";
    return false;
  }
  // The port text is parsed again here; the check above has already ensured it is positive.
  url_ = "http://127.0.0.1:" + std::to_string(AtoiText(port)) + "/";
  return true;
}

std::string FaultServer::ReadRequests() const {
  std::string log;
  ReadWholeFile(dir_ + "\\requests.log", &log);
  return log;
}

}  // namespace test_support
}  // namespace corvale
