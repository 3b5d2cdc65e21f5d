// Base64 decoding per MiB beside OpenSSL's EVP_DecodeBlock on the same text
// (one line, as the envelope blocks carry once their line breaks are gone).
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "core/base64.h"

namespace corvale {
namespace {

// Fixed byte formula, so every run decodes the same text. The char cast keeps the low 8 bits: i =
// 2 gives 269, which is stored as 13.
std::string Text(size_t bytes) {
  std::string input(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) input[i] = static_cast<char>(i * 131 + 7);
  std::string text;
  Base64Encode(input.data(), input.size(), &text);
  return text;
}

void BM_Base64Decode(benchmark::State& state) {
  std::string text = Text(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    std::string bytes;
    // Any nonzero return counts as failure. The buffer still goes to DoNotOptimize, so the decode
    // cannot be discarded.
    if (Base64Decode(text, &bytes) != 0) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(bytes.data());
  }
  // Throughput counts decoded bytes (range(0)), not the longer base64 text, so both benchmarks
  // report the same unit.
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Base64Decode)->Arg(1 << 20);

void BM_OpenSslDecodeBlock(benchmark::State& state) {
  std::string text = Text(static_cast<size_t>(state.range(0)));
  // This buffer is allocated once, outside the loop, while BM_Base64Decode builds a fresh string
  // each iteration.
  std::vector<unsigned char> bytes(text.size());
  for (auto _ : state) {
    int size = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                               static_cast<int>(text.size()));
    if (size < 0) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenSslDecodeBlock)->Arg(1 << 20);

}  // namespace
}  // namespace corvale
