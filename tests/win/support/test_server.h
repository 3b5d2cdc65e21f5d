// The nginx test servers (scripts/test-server.sh) that the ctest fixture
// starts for tests whose suite name begins with "Http". The fixture passes
// the server folder in CORVALE_TEST_SERVER; the ports the script settled on
// are in its ports.env.
#ifndef CORVALE_TESTS_WIN_SUPPORT_TEST_SERVER_H
#define CORVALE_TESTS_WIN_SUPPORT_TEST_SERVER_H

#include <string>

namespace corvale {
namespace test_support {

class TestServer {
 public:
  // False with a reason when the fixture did not run or left no ports.
  bool Load(std::string* reason);

  int http_port() const { return http_port_; }
  int https_port() const { return https_port_; }
  // "http://127.0.0.1:<port>" + path; path begins with "/".
  std::string Url(const std::string& path) const;
  std::string SecureUrl(const std::string& path) const;

  // Puts a file below the docroot (relative path with "/"), creating folders.
  bool WriteDocument(const std::string& relative, const std::string& content) const;
  // Request lines "<port> <method> <request URI> <status> <bytes>" so far.
  std::string ReadAccessLog() const;

 private:
  std::string WindowsPath(const std::string& relative) const;

  std::string dir_;  // Unix path of the server folder
  int http_port_ = 0;
  int https_port_ = 0;
};

// The misbehaving server (tests/fault_server) that the ctest fixture starts
// for suites whose names begin with "Fault" or "HttpFault"; its folder comes
// in CORVALE_FAULT_SERVER.
class FaultServer {
 public:
  // False with a reason when the fixture did not run.
  bool Load(std::string* reason);
  // "http://127.0.0.1:<port>/"
  const std::string& url() const { return url_; }
  // The request paths so far, one per line.
  std::string ReadRequests() const;

 private:
  std::string dir_;
  std::string url_;
};

}  // namespace test_support
}  // namespace corvale

#endif
