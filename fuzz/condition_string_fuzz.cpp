// Condition strings come from the downloaded setup info: whatever the text,
// every step the machine-free side takes with it ends with consistent fields
// and results.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/condition_string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  // Line one: the condition; line two: the os bit text; the rest: what the
  // registry would have answered.
  std::string::size_type first = input.find('\n');
  std::string text = input.substr(0, first);
  std::string bits;
  std::string value;
  if (first != std::string::npos) {
    std::string::size_type second = input.find('\n', first + 1);
    // Without a second newline, line two runs to the end and the registry answer stays empty;
    // "a\nb" gives bits "b" and value "".
    bits = input.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    if (second != std::string::npos) value = input.substr(second + 1);
  }

  corvale::ConditionString condition = corvale::ParseConditionString(text);
  // No parsed field may keep a leading or trailing blank.
  for (const std::string* field : {&condition.root, &condition.path, &condition.valueName, &condition.data,
                                   &condition.op, &condition.view}) {
    if (!field->empty() && (field->front() == ' ' || field->back() == ' ')) std::abort();
  }
  if (condition.appliedOperator.empty()) std::abort();
  if (condition.only32 != (condition.viewWord == "only32")) std::abort();
  // A local root must go with a file test, and any other root with a non-file test.
  if ((condition.rootKind == corvale::kConditionRootLocal) != (condition.test == corvale::kConditionFile)) {
    std::abort();
  }

  corvale::BitSpecRequest request = corvale::ReadBitSpec(bits);
  // Each pairing of a 32- or 64-bit system with WOW64 on or off must give view 0, 32 or 64, and an
  // only32 condition must give the 32-bit view without expandReal.
  for (int os_bits : {32, 64}) {
    for (bool wow64 : {false, true}) {
      corvale::ConditionMode mode = corvale::ResolveConditionMode(condition, request, os_bits, wow64);
      if (mode.registryView != 0 && mode.registryView != 32 && mode.registryView != 64) std::abort();
      if (condition.only32 && (mode.registryView != 32 || mode.expandReal)) std::abort();
    }
  }
  // Only key or value existence tests give text when found; no test gives text when not found.
  std::string found = corvale::ConditionExistenceResult(condition, true);
  bool existence = condition.test == corvale::kConditionKeyExists ||
                   condition.test == corvale::kConditionValueExists;
  if (found.empty() == existence) std::abort();
  if (!corvale::ConditionExistenceResult(condition, false).empty()) std::abort();
  // These calls need only end; their results go unchecked.
  corvale::ConditionReadResult(condition, value);
  corvale::CleanLookupPath(value, condition.data);
  corvale::ConditionYieldsFile(condition.appliedOperator);
  corvale::ConditionWantsProcessCheck(condition.appliedOperator);
  return 0;
}
