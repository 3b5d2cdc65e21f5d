// Writing the status list for 200 modules, beside building the very same
// bytes by plain string appends of ready pieces: the writer's cost over the
// least that producing the document takes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/module_type.h"
#include "module/status_list.h"

namespace corvale {
namespace {

const char kPlatform[] = "Windows 10 Pro 64bit";
const char kBrowser[] = "chrome 120.0.6099.71";
const char kAgent[] =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 "
    "Safari/537.36";
const char kInstalled[] = "1.0.2.3";

// Builds a chain of `count` modules linked through `next`. Field values cycle with i: must is true
// for i = 0, 3, 6…, clsid alternates between the APPLICATION form (odd i) and a class id (even i),
// and status cycles 0 to 3. The writer therefore meets every branch.
ModuleChain Modules(int count) {
  ModuleChain chain;
  // `tail` holds the last module, so each append is a single pointer store.
  ModuleInfo* tail = NULL;
  for (int i = 0; i < count; ++i) {
    ModuleInfo* module = CreateModuleInfo();
    module->id = std::to_string(i);
    module->name = "Key Guard " + std::to_string(i);
    module->version = "1.0.2.4";
    module->must = i % 3 == 0;
    module->clsid = i % 2 ? "APPLICATION:KeyGuardSvc" : "{11111111-2222-3333-4444-555555555555}";
    module->cab = "http://127.0.0.1:8080/skellan/file/module/keyguard.cab";
    module->cab2 = "http://127.0.0.1:8081/skellan/file/module/keyguard.cab";
    module->osVersion = "windows[7-]";
    module->osBit = "32;64";
    module->browserVersion = "ie[8-];chrome[50-]";
    module->browserBit = "32;64";
    module->browserLanguage = "ko";
    module->status = i % 4;
    // The first module becomes the head that `chain` owns; the others hang off it through `next`.
    if (tail == NULL) {
      chain.reset(module);
    } else {
      tail->next = module;
    }
    tail = module;
  }
  return chain;
}

std::string Write(ModuleInfo* modules) {
  // Every module reports kInstalled as its installed version, so the output does not depend on the
  // machine.
  return WriteStatusList(kPlatform, kBrowser, kAgent, modules, "A",
                         [](const ModuleInfo&) { return std::string(kInstalled); });
}

void BM_WriteStatusList(benchmark::State& state) {
  ModuleChain chain = Modules(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::string list = Write(chain.get());
    benchmark::DoNotOptimize(list.data());
  }
  // Items are modules, so the figure is modules per second for a 200-module list.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteStatusList)->Arg(200)->Unit(benchmark::kMicrosecond);

// The document as a list of pieces, each module's texts already derived.
std::vector<std::string> Pieces(const ModuleInfo* modules) {
  // These header pieces must match the writer's output byte for byte, including spaces and the "
  // ," after values.
  std::vector<std::string> p = {"{", "  \"local\":{", "    \"platform\":\"", kPlatform, "\" ,",
                                "    \"browser\":\"", kBrowser, "\" ,", "    \"useragent\":\"", kAgent,
                                "\"", "  },", "  \"plugins\":["};
  for (const ModuleInfo* m = modules; m != NULL; m = m->next) {
    // A comma goes between modules, never before the first one.
    if (m != modules) p.push_back(",");
    std::vector<std::string> module = {
        "    {", "    \"name\":\"", m->name, "\",", "    \"id\":\"", m->id, "\",", "    \"must\":\"",
        m->must ? "true" : "false", "\",", "    \"identify\":\"", IdentifyText(m->clsid), "\",",
        "    \"type\":\"", ModuleTypeName(*m), "\",", "    \"url\":\"", m->cab, "\",", "    \"url2\":\"",
        m->cab2, "\",", "    \"version\":\"", m->version, "\",", "    \"enviroment\":{", "      \"os\":\"",
        m->osVersion, "(", m->osBit, ")\",", "      \"browser\":\"", m->browserVersion, "(", m->browserBit,
        ")\",", "      \"language\":\"", m->browserLanguage, "\"", "    },", "    \"status\":{",
        "      \"version\":\"", "1,0,2,3", "\",", "      \"status\":\"", StatusWord(m->status), "\"", "    }",
        "  }"};
    p.insert(p.end(), module.begin(), module.end());
  }
  // Closes the plugins array and the outer object.
  p.insert(p.end(), {"  ]", "}"});
  return p;
}

void BM_AppendReference(benchmark::State& state) {
  ModuleChain chain = Modules(static_cast<int>(state.range(0)));
  std::vector<std::string> pieces = Pieces(chain.get());
  // The reference is joined once and compared with the writer's output before any timing. Any
  // difference skips the benchmark, so it never times a document other than the status list.
  std::string check;
  for (const std::string& piece : pieces) check += piece;
  if (check != Write(chain.get())) {
    state.SkipWithError("reference differs from the status list");
    return;
  }
  for (auto _ : state) {
    std::string list;
    // No reserve is made, so the string's growth is part of this reference cost, as it is for the
    // writer.
    for (const std::string& piece : pieces) list += piece;
    benchmark::DoNotOptimize(list.data());
  }
  // The item count matches BM_WriteStatusList, so the two figures can be compared directly.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AppendReference)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corvale
