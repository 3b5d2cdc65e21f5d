// Opening a setup-info envelope per MiB of script, clear and encrypted, beside
// copying the same bytes with memcpy: how far verification and decryption
// are from the least any reader of the script must do.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base64.h"
#include "core/envelope.h"
#include "core/envelope_seal.h"

namespace corvale {
namespace {

const char kGuid[] = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";

std::string Script(size_t size) {
  std::string script = "<List>\r\n";
  for (int i = 0; script.size() < size; ++i) {
    script += "  <Module id=\"" + std::to_string(i) +
              "\" name=\"Module\" version=\"1,0,0,1\" cab=\"http://h/p.cab\" clsid=\"{11111111-2222-3333-4444-"
              "555555555555}\"/>\r\n";
  }
  script.resize(size - 9);
  return script + "</List>\r\n";
}

void OpenEnvelopeOf(benchmark::State& state, bool encrypt) {
  std::string script = Script(static_cast<size_t>(state.range(0)));
  std::string envelope;
  if (SealEnvelope(script, kGuid, encrypt, &envelope) != 0) {
    state.SkipWithError("sealing failed");
    return;
  }
  for (auto _ : state) {
    std::string opened;
    if (OpenEnvelope(envelope, kGuid, &opened) != kEnvelopeOk) state.SkipWithError("opening failed");
    benchmark::DoNotOptimize(opened.data());
  }
  state.SetBytesProcessed(state.iterations() * script.size());
}

void BM_OpenClearEnvelope(benchmark::State& state) { OpenEnvelopeOf(state, false); }
BENCHMARK(BM_OpenClearEnvelope)->Arg(1 << 20);

void BM_OpenEnvelope(benchmark::State& state) { OpenEnvelopeOf(state, true); }
BENCHMARK(BM_OpenEnvelope)->Arg(1 << 20);

void BM_MemcpyReference(benchmark::State& state) {
  std::string script = Script(static_cast<size_t>(state.range(0)));
  std::vector<char> copy(script.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), script.data(), script.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * script.size());
}
BENCHMARK(BM_MemcpyReference)->Arg(1 << 20);

// The least an opening must do with OpenSSL's own code: decode the base64
// of the script (one line, EVP_DecodeBlock into a ready buffer) and take
// the SHA-256 of the script.
void BM_OpenSslDecodeAndSha256Reference(benchmark::State& state) {
  std::string script = Script(static_cast<size_t>(state.range(0)));
  std::string text;
  Base64Encode(script.data(), script.size(), &text);
  std::vector<unsigned char> bytes(text.size());
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_size = 0;
  for (auto _ : state) {
    int size = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                               static_cast<int>(text.size()));
    if (size < 0) state.SkipWithError("decode failed");
    EVP_Digest(script.data(), script.size(), digest, &digest_size, EVP_sha256(), nullptr);
    benchmark::DoNotOptimize(bytes.data());
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * script.size());
}
BENCHMARK(BM_OpenSslDecodeAndSha256Reference)->Arg(1 << 20);

}  // namespace
}  // namespace corvale
