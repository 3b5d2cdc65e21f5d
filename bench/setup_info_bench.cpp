// Parsing a setup info per MiB into its module chain, beside a plain TinyXML
// parse of the same text: the cost of the record building and clean-up on
// top of the XML reader.
#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <string>

#include "core/setup_info.h"

namespace corvale {
namespace {

std::string SetupInfoText(size_t size) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<List>\n";
  for (int i = 0; xml.size() < size; ++i) {
    xml += " <Module id=\"" + std::to_string(i) +
           "\" name=\"  Key Guard \" version=\"1.0.2.3;[F]\" cab=\"http://m/a.exe\" cab2=\"http://b/a.exe\"\n"
           "   option=\"/S\" must=\"Y\" clsid=\"[APPLICATION:KeyGuardSvc]\" hash=\"ab01\" helpurl=\"http://h/\">\n"
           "  <Condition type=\"os\" version=\"windows[7-]\" bit=\"32;64\"/>\n"
           "  <Condition type=\"browser\" version=\"ie[8-];chrome[50-]\" bit=\"32\" language=\"ko\"/>\n"
           " </Module>\n";
  }
  return xml + "</List>\n";
}

void BM_ParseSetupInfo(benchmark::State& state) {
  std::string xml = SetupInfoText(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    ModuleChain chain = ParseSetupInfo(xml);
    if (!chain) state.SkipWithError("no modules");
    benchmark::DoNotOptimize(chain.get());
  }
  state.SetBytesProcessed(state.iterations() * xml.size());
}
BENCHMARK(BM_ParseSetupInfo)->Arg(1 << 20);

void BM_TinyXmlParseReference(benchmark::State& state) {
  std::string xml = SetupInfoText(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    TiXmlDocument document;
    document.Parse(xml.c_str());
    if (document.Error()) state.SkipWithError("parse error");
    benchmark::DoNotOptimize(document.RootElement());
  }
  state.SetBytesProcessed(state.iterations() * xml.size());
}
BENCHMARK(BM_TinyXmlParseReference)->Arg(1 << 20);

}  // namespace
}  // namespace corvale
