// Opening a setup-info envelope per MiB of script, clear and encrypted, beside
// copying the same bytes with memcpy: how far verification and decryption
// are from the least any reader of the script must do.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace corvale
