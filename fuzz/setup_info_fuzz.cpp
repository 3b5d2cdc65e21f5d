// The setup info is a downloaded XML document: whatever its text, parsing
// gives a chain (or none) that can be walked, judged for applicability,
// written as the page's status list (JSON whenever the module texts hold no
// quote, backslash or control character) and freed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/applicability.h"
#include "core/module_type.h"
#include "core/setup_info.h"
#include "bridge/json_request.h"
#include "module/status_list.h"

namespace {

bool WellFormed(const std::string& text, bool backslash_allowed) {
  for (unsigned char c : text) {
    if (c == '"' || (c == '\\' && !backslash_allowed)) return false;
    if (c < 0x20 && c != '\n' && c != '\r') return false;
  }
  return true;
}

bool WellFormed(const corvale::ModuleInfo& m) {
  for (const std::string* text : {&m.id, &m.name, &m.version, &m.cab, &m.cab2, &m.osVersion, &m.osBit,
                                  &m.browserVersion, &m.browserBit, &m.browserLanguage}) {
    if (!WellFormed(*text, false)) return false;
  }
  return WellFormed(m.clsid, true);
}

}  // namespace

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
  bool well_formed = true;
  for (const corvale::ModuleInfo* module = chain.get(); module != NULL; module = module->next) {
    ++count;
    if (module->status != 1 || module->fetchResult != 0) std::abort();
    if (!module->name.empty() && (module->name.front() == ' ' || module->name.back() == ' ')) std::abort();
    corvale::IsModuleApplicable(env, *module);
    corvale::ModuleTypeName(*module);
    well_formed = well_formed && WellFormed(*module);
  }
  if (count != corvale::CountModuleChain(chain.get())) std::abort();
  if (chain && count == 0) std::abort();

  std::string list = corvale::WriteStatusList("Win32", "chrome", "Mozilla/5.0", chain.get(), "A",
                                              [](const corvale::ModuleInfo& m) { return m.version; });
  if (well_formed && !corvale::bridge::ParsesAsJson(list.c_str())) std::abort();
  return 0;
}
