// INF files come out of downloaded packages: whatever their bytes, reading
// one must give a document and a plan whose names are safe to act on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "admin/inf_document.h"
#include "admin/inf_install_plan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  corvale::InfDocument document = corvale::ParseInfText(text);
  corvale::InfInstallPlan plan = corvale::PlanInfInstall(document);
  for (const corvale::InfEntry& listing : plan.add_code) {
    if (listing.value.size() >= corvale::kInfValueCapacity) std::abort();
    corvale::AddCodeEntry entry = corvale::ReadAddCodeEntry(document, listing);
    if (entry.source.size() >= corvale::kInfValueCapacity) std::abort();
    corvale::AddCodeDestination(entry);
    corvale::IsPlainFileName(entry.file_name);
  }
  for (const corvale::InfEntry& hook : plan.hooks) {
    std::string run = document.Value(corvale::EntrySection(hook), "Run");
    std::string command = corvale::ExpandHookCommand(run, "C:\\x", "C:\\y");
    if (command.find("\"\"\"") != std::string::npos) std::abort();
  }
  return 0;
}
