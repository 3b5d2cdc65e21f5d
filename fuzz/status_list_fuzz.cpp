// The status list is JSON the page parses: for any chain of modules whose
// texts are well-formed (no quote or control character), the written
// document must parse. The modules' texts may hold backslashes: the writer
// doubles them; the page's own texts (platform, browser, user agent) may not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bridge/json_request.h"
#include "module/status_list.h"

namespace {

// Bytes that may stand in a JSON string as they are; line breaks are
// allowed too, the writer removes them.
bool WellFormed(const std::string& text, bool backslash_allowed) {
  for (unsigned char c : text) {
    if (c == '"' || (c == '\\' && !backslash_allowed)) return false;
    if (c < 0x20 && c != '\n' && c != '\r') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  // Fields separated by '|': platform, browser, user agent, selection, then
  // per module id, name, version, clsid, cab, cab2, os version, os bits,
  // browser version, browser bits, language, installed version and a status
  // (its first byte; 'm' in it also makes the module a must module).
  std::vector<std::string> fields;
  std::string::size_type start = 0;
  for (;;) {
    std::string::size_type bar = input.find('|', start);
    fields.push_back(input.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  while (fields.size() < 4) fields.push_back(std::string());

  const size_t kModuleFields = 13;
  std::vector<std::string> installed;
  corvale::ModuleChain chain;
  corvale::ModuleInfo* tail = NULL;
  bool well_formed = true;
  for (size_t i = 0; i < 3; ++i) well_formed = well_formed && WellFormed(fields[i], false);
  for (size_t at = 4; at + kModuleFields <= fields.size() && installed.size() < 300; at += kModuleFields) {
    corvale::ModuleInfo* module = corvale::CreateModuleInfo();
    if (module == NULL) return 0;
    if (tail == NULL) {
      chain.reset(module);
    } else {
      tail->next = module;
    }
    tail = module;
    const std::string* f = &fields[at];
    module->id = f[0];
    module->name = f[1];
    module->version = f[2];
    module->clsid = f[3];
    module->cab = f[4];
    module->cab2 = f[5];
    module->osVersion = f[6];
    module->osBit = f[7];
    module->browserVersion = f[8];
    module->browserBit = f[9];
    module->browserLanguage = f[10];
    installed.push_back(f[11]);
    module->status = f[12].empty() ? 1 : static_cast<signed char>(f[12][0]) % 12;
    module->must = f[12].find('m') != std::string::npos;
    for (size_t i = 0; i < 12; ++i) well_formed = well_formed && WellFormed(f[i], true);
    // The installed version is written with '.' turned to ','; a status of
    // 10 writes it as the module's version too.
  }

  size_t index = 0;
  std::string out = corvale::WriteStatusList(
      fields[0], fields[1], fields[2], chain.get(), fields[3],
      [&installed, &index](const corvale::ModuleInfo&) { return installed[index++ % installed.size()]; });
  if (out.find('\n') != std::string::npos || out.find('\r') != std::string::npos) std::abort();
  if (well_formed && !corvale::bridge::ParsesAsJson(out.c_str())) std::abort();
  for (const corvale::ModuleInfo* module = chain.get(); module != NULL; module = module->next) {
    if (corvale::StatusWord(module->status) == NULL) std::abort();
  }
  return 0;
}
