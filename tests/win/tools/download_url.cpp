// Fetches one URL the way the product does and prints "result|length", so a
// test can run a download in a process of its own (for instance under a
// debugger that collects the downloader's debug lines).
#include <cstdio>
#include <string>

#include "core/win/http_download.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: download_url URL\n");
    return 2;
  }
  std::string body;
  int result = corvale::DownloadToString(argv[1], NULL, 0, 0, &body);
  std::printf("%d|%u\n", result, static_cast<unsigned>(body.size()));
  return 0;
}
