// Throughput of the system's own digests and base64 beside OpenSSL's, and the
// cost of opening an envelope of a large setup info.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <string>

#include "core/base64.h"
#include "core/envelope.h"
#include "core/envelope_seal.h"
#include "core/md5.h"
#include "core/sha256.h"

namespace corvale {
namespace {

// A fixed byte pattern, reproducible from run to run. The char cast keeps only the low 8 bits of i
// * 131 + 7.
std::string Input(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 + 7);
  return bytes;
}

void BM_Sha256(benchmark::State& state) {
  std::string input = Input(state.range(0));
  for (auto _ : state) {
    SecretBytes digest;
    Sha256Digest(input.data(), input.size(), &digest);
    benchmark::DoNotOptimize(digest.data());
  }
  state.SetBytesProcessed(state.iterations() * input.size());
}
// Two sizes: at 1 KiB the per-call fixed cost weighs in; at 1 MiB the steady rate dominates.
BENCHMARK(BM_Sha256)->Arg(1 << 10)->Arg(1 << 20);

// The portable code alone, as on processors without the SHA extensions.
void BM_Sha256Portable(benchmark::State& state) {
  // The switch is process-wide. It is turned back on afterwards, or every benchmark run after this
  // one would measure the portable code too.
  AllowSha256ShaExtensions(false);
  BM_Sha256(state);
  AllowSha256ShaExtensions(true);
}
BENCHMARK(BM_Sha256Portable)->Arg(1 << 20);

void BM_OpenSslSha256(benchmark::State& state) {
  std::string input = Input(state.range(0));
  // EVP_MAX_MD_SIZE fits any digest; `size` receives the length actually written.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  for (auto _ : state) {
    EVP_Digest(input.data(), input.size(), digest, &size, EVP_sha256(), nullptr);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * input.size());
}
BENCHMARK(BM_OpenSslSha256)->Arg(1 << 10)->Arg(1 << 20);

// The same shape as BM_Sha256 but with only the 1 MiB input.
void BM_Md5(benchmark::State& state) {
  std::string input = Input(state.range(0));
  for (auto _ : state) {
    SecretBytes digest;
    Md5Digest(input.data(), input.size(), &digest);
    benchmark::DoNotOptimize(digest.data());
  }
  state.SetBytesProcessed(state.iterations() * input.size());
}
BENCHMARK(BM_Md5)->Arg(1 << 20);

void BM_OpenSslMd5(benchmark::State& state) {
  std::string input = Input(state.range(0));
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  for (auto _ : state) {
    EVP_Digest(input.data(), input.size(), digest, &size, EVP_md5(), nullptr);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * input.size());
}
BENCHMARK(BM_OpenSslMd5)->Arg(1 << 20);

// Encoding and decoding both happen in each iteration, yet only the input length is counted once,
// so this figure is not comparable with the one-way benchmarks.
void BM_Base64RoundTrip(benchmark::State& state) {
  std::string input = Input(state.range(0));
  for (auto _ : state) {
    std::string text;
    std::string bytes;
    Base64Encode(input.data(), input.size(), &text);
    Base64Decode(text, &bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * input.size());
}
BENCHMARK(BM_Base64RoundTrip)->Arg(1 << 20);

// A setup info of many modules is some tens of kilobytes.
void BM_OpenEncryptedEnvelope(benchmark::State& state) {
  const char kGuid[] = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
  std::string script;
  // Whole lines are appended until the size is reached, so the script may exceed range(0) by up to
  // one line. Throughput uses the real script.size().
  while (script.size() < static_cast<size_t>(state.range(0))) {
    script += "  <module name=\"m\" version=\"1,0,0,1\" url=\"http://h/p.cab\"/>\r\n";
  }
  std::string envelope;
  // Sealed once, outside the timing loop, with the third argument true, so each iteration times
  // only the opening.
  SealEnvelope(script, kGuid, true, &envelope);
  for (auto _ : state) {
    std::string opened;
    OpenEnvelope(envelope, kGuid, &opened);
    benchmark::DoNotOptimize(opened.data());
  }
  // Bytes are counted from the clear script, not from the larger envelope that is actually read.
  state.SetBytesProcessed(state.iterations() * script.size());
}
BENCHMARK(BM_OpenEncryptedEnvelope)->Arg(64 << 10);

}  // namespace
}  // namespace corvale
