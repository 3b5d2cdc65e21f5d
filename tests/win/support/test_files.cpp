/*
 * Whole-file reads and writes over stdio, a sealing wrapper that writes the XML beside the test
 * binary, runs corvale-seal.exe on it and reads back the .enc file it produced, and a finder for a
 * free loopback port. SealSetupInfo builds on the two file helpers and takes its folder from
 * BinaryDirectory, so the tool and both files sit beside the running test.
 */
#include "tests/win/support/test_files.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdio>

#include "tests/win/support/child_process.h"
#include "tests/win/support/test_paths.h"

namespace corvale {
namespace test_support {

bool WriteWholeFile(const std::string& path, const std::string& data) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == NULL) return false;
  // The write counts only when every byte went out and fclose also succeeds, since buffered data
  // can still fail to reach the file at close.
  bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size();
  return std::fclose(file) == 0 && written;
}

bool ReadWholeFile(const std::string& path, std::string* data) {
  // Cleared first so that a failed open leaves `data` empty, as the header promises.
  data->clear();
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == NULL) return false;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof(chunk), file)) > 0) data->append(chunk, n);
  std::fclose(file);
  return true;
}

// A missing file and an empty file both give an empty string here.
std::string ReadWholeFile(const std::string& path) {
  std::string data;
  ReadWholeFile(path, &data);
  return data;
}

std::string SealSetupInfo(const std::string& xml, const std::string& guid, bool clear, const std::string& name) {
  std::string dir = BinaryDirectory();
  // For name "a" the files are "<bin>\a_setupinfo.xml" and "<bin>\a_setupinfo.xml.enc".
  std::string input = dir + "\\" + name + "_setupinfo.xml";
  std::string output = dir + "\\" + name + "_setupinfo.xml.enc";
  if (!WriteWholeFile(input, xml)) return std::string();
  // Starts at -1 so that a run which never sets the exit code counts as a failure.
  int exit_code = -1;
  // The tool path and both file paths are quoted because the binary folder may contain spaces; the
  // guid is passed unquoted.
  RunWithInput("\"" + dir + "\\corvale-seal.exe\" --guid " + guid + (clear ? " --clear" : "") + " --output \"" +
                   output + "\" \"" + input + "\"",
               "", 30000, &exit_code);
  if (exit_code != 0) return std::string();
  return ReadWholeFile(output);
}

int UnusedLoopbackPort() {
  WSADATA data;
  // Winsock must be started in this process before socket calls; the WSACleanup below balances it
  // on every path past this point.
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 0;
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  // The zeroed port makes bind pick a free port, and getsockname reads back which one it chose.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int size = sizeof(address);
  int port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    // The port stays 0 when bind or getsockname fails.
    port = ntohs(address.sin_port);
  }
  closesocket(s);
  WSACleanup();
  return port;
}

}  // namespace test_support
}  // namespace corvale
