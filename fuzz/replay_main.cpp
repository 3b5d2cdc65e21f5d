// Runs a fuzz entry point without libFuzzer, so that the ordinary (g++,
// ASan+UBSan) test build exercises every target: each seed of the target's
// corpus first, then a fixed number of mutations of them drawn from a fixed
// seed, so a run is the same on every machine and every time.
//
//   corvale_<name>_replay CORPUS-DIR [RUNS]
//
// The input being run when a sanitizer stops the process is written to
// ./replay-crash-<pid> so it can be added to the corpus or run again with
// the libFuzzer build.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#if defined(__has_include)
#if __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
#define CORVALE_HAVE_DEATH_CALLBACK 1
#endif
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

const size_t kMaxInput = 1 << 16;

std::string g_current;

void SaveCurrentInput() {
  char name[64];
  std::snprintf(name, sizeof(name), "replay-crash-%d", static_cast<int>(getpid()));
  std::FILE* out = std::fopen(name, "wb");
  if (out == NULL) return;
  std::fwrite(g_current.data(), 1, g_current.size(), out);
  std::fclose(out);
  std::fprintf(stderr, "replay: input written to %s (%zu bytes)\n", name, g_current.size());
}

void OnAbort(int) {
  SaveCurrentInput();
  std::signal(SIGABRT, SIG_DFL);
  std::raise(SIGABRT);
}

// xorshift64*: small, and the same sequence everywhere.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed ? seed : 1) {}
  uint64_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 2685821657736338717ULL;
  }
  size_t Below(size_t bound) { return bound == 0 ? 0 : static_cast<size_t>(Next() % bound); }

 private:
  uint64_t state_;
};

// Bytes that mean something to one parser or another.
const char kTokens[][12] = {"\"", "\\", "<", ">", "</", "/>", "[", "]", ";", ":", "&", "=", "%",
                            "%0", "-", ".", ",", "{", "}", "\n", "\r\n", " ", "\t", "=", "//",
                            "http://", "https://", "[real]", "windows", "Self_Check", "rv:", "msie",
                            "-----", "<Module ", "<Condition ", "\xff", "\xc3\xa9", "4294967296"};

std::string Mutate(const std::string& seed, const std::vector<std::string>& all, Random* random) {
  std::string data = seed;
  size_t steps = 1 + random->Below(4);
  for (size_t step = 0; step < steps; ++step) {
    size_t at = random->Below(data.size() + 1);
    switch (random->Below(8)) {
      case 0:  // flip a bit
        if (!data.empty()) data[std::min(at, data.size() - 1)] ^= static_cast<char>(1 << random->Below(8));
        break;
      case 1:  // any byte
        if (!data.empty()) data[std::min(at, data.size() - 1)] = static_cast<char>(random->Next());
        break;
      case 2:  // insert a byte
        data.insert(at, 1, static_cast<char>(random->Next()));
        break;
      case 3: {  // erase a run
        size_t length = 1 + random->Below(16);
        if (at < data.size()) data.erase(at, length);
        break;
      }
      case 4: {  // repeat a run
        if (data.empty()) break;
        size_t from = random->Below(data.size());
        size_t length = 1 + random->Below(std::min<size_t>(64, data.size() - from));
        data.insert(at, data.substr(from, length));
        break;
      }
      case 5: {  // a piece of another seed
        const std::string& other = all[random->Below(all.size())];
        if (other.empty()) break;
        size_t from = random->Below(other.size());
        size_t length = 1 + random->Below(std::min<size_t>(256, other.size() - from));
        data.insert(at, other.substr(from, length));
        break;
      }
      case 6:  // a token
        data.insert(at, kTokens[random->Below(sizeof(kTokens) / sizeof(kTokens[0]))]);
        break;
      default:  // cut
        data.resize(at);
        break;
    }
  }
  if (data.size() > kMaxInput) data.resize(kMaxInput);
  return data;
}

void Run(const std::string& input) {
  g_current = input;
  // A copy of exactly the input's size, so reads past its end are caught.
  std::vector<uint8_t> copy(input.begin(), input.end());
  LLVMFuzzerTestOneInput(copy.empty() ? NULL : copy.data(), copy.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS-DIR [RUNS]\n", argv[0]);
    return 2;
  }
  long runs = argc > 2 ? std::atol(argv[2]) : 2000;
#ifdef CORVALE_HAVE_DEATH_CALLBACK
  __sanitizer_set_death_callback(SaveCurrentInput);
#endif
  std::signal(SIGABRT, OnAbort);

  std::vector<std::filesystem::path> paths;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1], error)) {
    if (entry.is_regular_file()) paths.push_back(entry.path());
  }
  if (error || paths.empty()) {
    std::fprintf(stderr, "replay: no seeds in %s\n", argv[1]);
    return 2;
  }
  std::sort(paths.begin(), paths.end());

  std::vector<std::string> seeds;
  for (const auto& path : paths) {
    std::ifstream in(path, std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  Run(std::string());
  for (const std::string& seed : seeds) Run(seed);

  Random random(0x436f7276616c65ULL);
  for (long i = 0; i < runs; ++i) Run(Mutate(seeds[random.Below(seeds.size())], seeds, &random));

#ifdef CORVALE_HAVE_DEATH_CALLBACK
  __sanitizer_set_death_callback(NULL);
#endif
  std::printf("replay: %zu seeds and %ld mutations passed\n", seeds.size(), runs);
  return 0;
}
