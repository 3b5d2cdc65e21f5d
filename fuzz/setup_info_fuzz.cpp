// The setup info is a downloaded XML document: whatever its text, parsing
// gives a chain (or none) that can be walked, judged for applicability and
// freed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/applicability.h"
#include "core/module_type.h"
#include "core/setup_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string xml(reinterpret_cast<const char*>(data), size);
  corvale::ModuleChain chain = corvale::ParseSetupInfo(xml);

  corvale::EnvironmentInfo env;
  env.osName = "windows";
  env.osVersion = "10.0";
  env.osBits = 32;
  env.wow64 = true;
  env.browserName = "chrome";
  env.browserVersion = "120.0.6099.71";
  env.browserBits = 64;
  size_t count = 0;
  for (const corvale::ModuleInfo* module = chain.get(); module != NULL; module = module->next) {
    ++count;
    if (module->status != 1 || module->fetchResult != 0) std::abort();
    if (!module->name.empty() && (module->name.front() == ' ' || module->name.back() == ' ')) std::abort();
    corvale::IsModuleApplicable(env, *module);
    corvale::ModuleTypeName(*module);
  }
  if (count != corvale::CountModuleChain(chain.get())) std::abort();
  if (chain && count == 0) std::abort();
  return 0;
}
