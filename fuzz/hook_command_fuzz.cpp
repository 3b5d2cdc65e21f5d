// An INF hook's "Run" command comes from a downloaded package. Whatever it
// holds, the program chosen is one the rules allow: a file inside the
// extraction folder (no step leaves it), a program of the System folder, a
// quoted name as written, or a full drive path; the parameters are what
// follows it in the command.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "admin/hook_command.h"

namespace {

const std::wstring kFolder = L"C:\\Program Files (x86)\\Tovarel Corvale\\tovarel_temp\\p.cab_files";
const std::wstring kSystem = L"C:\\Windows\\system32";

bool StartsWith(const std::wstring& text, const std::wstring& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::wstring& text, const std::wstring& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks which paths exist; the rest is the command, and
  // "%E" stands for the extraction folder.
  const unsigned char pattern = data[0];
  std::wstring command;
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == '%' && i + 1 < size && data[i + 1] == 'E') {
      command += kFolder;
      ++i;
    } else {
      command += static_cast<wchar_t>(data[i]);
    }
  }
  corvale::FileExistsTest exists = [&](const std::wstring& path) {
    return ((path.size() * 31 + pattern) & 3) != 0;
  };
  corvale::HookCommand hook;
  int result = corvale::ResolveHookCommand(command, kFolder, kSystem, exists, &hook);
  if (result != corvale::kHookCommandOk) {
    if (!hook.program.empty() || !hook.parameters.empty()) std::abort();
    return 0;
  }
  if (!EndsWith(command, hook.parameters)) std::abort();
  std::wstring text = command.substr(command.find_first_not_of(L" \t"));
  if (text[0] == L'"') return 0;
  if (StartsWith(text, kFolder + L"\\")) {
    if (!StartsWith(hook.program, kFolder + L"\\")) std::abort();
    std::wstring inside = hook.program.substr(kFolder.size() + 1);
    if (inside.find_first_of(L"/:") != std::wstring::npos) std::abort();
    // No step is empty, the folder itself or its parent, or shortened by Windows.
    for (std::wstring::size_type start = 0;;) {
      std::wstring::size_type end = inside.find(L'\\', start);
      std::wstring step = inside.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
      if (step.empty() || step == L"." || step == L".." || step.back() == L'.' || step.back() == L' ') std::abort();
      if (end == std::wstring::npos) break;
      start = end + 1;
    }
    if (!StartsWith(text, hook.program)) std::abort();
  } else if (StartsWith(hook.program, kSystem + L"\\")) {
    std::wstring name = hook.program.substr(kSystem.size() + 1);
    if (name.empty() || name.find_first_of(L"\\/:") != std::wstring::npos) std::abort();
  } else {
    if (hook.program.size() < 3 || hook.program[1] != L':' || hook.program[2] != L'\\') std::abort();
    if (hook.program.find_first_of(L" \t") != std::wstring::npos) std::abort();
  }
  return 0;
}
