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
    int folder = corvale::AddCodeDestination(entry);
    if (folder != corvale::kFolderWindows && folder != corvale::kFolderSystem && folder != corvale::kFolderCache) {
      std::abort();
    }
    // A name that passes stays inside the folder it is joined to.
    if (corvale::IsPlainFileName(entry.file_name)) {
      const std::string& name = entry.file_name;
      if (name.find_first_of("\\/:") != std::string::npos) std::abort();
      if (name == "." || name == ".." || name.back() == '.' || name.back() == ' ') std::abort();
      for (unsigned char c : name) {
        if (c < 0x20) std::abort();
      }
    }
  }
  for (const corvale::InfEntry& hook : plan.hooks) {
    std::string run = document.Value(corvale::EntrySection(hook), "Run");
    std::string command = corvale::ExpandHookCommand(run, "C:\\x", "C:\\y");
    if (command.find("\"\"\"") != std::string::npos) std::abort();
  }
  return 0;
}
