/*
 * Handles condition strings without touching the machine. ParseConditionString splits and derives
 * the fields, ResolveConditionMode turns the ReadBitSpec request into a registry view and an
 * expansion flag, and ConditionExistenceResult or ConditionReadResult format the registry's
 * answer. The last two helpers classify the applied operator by its length and word. The steps
 * depend on each other only through the ConditionString passed between them.
 */
#include "core/condition_string.h"

#include <vector>

#include "core/text_util.h"

namespace corvale {

namespace {

const char kOnly32[] = "only32";

// Operator words are matched case-sensitively, unlike the root, which is upper-cased first.
ConditionTest RegistryTestOf(const std::string& op) {
  if (op == "RCNKE") return kConditionKeyExists;
  if (op == "RCNNE") return kConditionValueExists;
  if (op == "RCNVE") return kConditionValueNonEmpty;
  if (op == "RCNVC") return kConditionValueEquals;
  return kConditionLookup;
}

ConditionRoot RootKindOf(const std::string& root) {
  const std::string upper = ToUpperText(root);
  if (upper == "LOCAL") return kConditionRootLocal;
  if (upper == "HKCU") return kConditionRootCurrentUser;
  if (upper == "HKCR") return kConditionRootClassesRoot;
  // An unknown root word falls back to this kind, while the root text is kept as written for the
  // result locations.
  return kConditionRootLocalMachine;
}

std::string KeyLocation(const ConditionString& condition) {
  return condition.root + "\\" + condition.path;
}

std::string ValueLocation(const ConditionString& condition) {
  return KeyLocation(condition) + "," + condition.valueName;
}

}  // namespace

ConditionString ParseConditionString(const std::string& text) {
  ConditionString condition;
  std::vector<std::string> fields = SplitText(text, ";");
  for (std::string& field : fields) field = TrimSpaces(field);

  const std::vector<std::string>::size_type count = fields.size();
  if (count == 0 || count >= 7) {
    condition.path = TrimSpaces(text);
  } else if (count == 1) {
    condition.path = fields[0];
  } else {
    condition.root = fields[0];
    condition.path = fields[1];
    if (count >= 3) condition.valueName = fields[2];
    if (count >= 4) condition.data = fields[3];
    if (count >= 5) condition.op = fields[4];
    if (count >= 6) condition.view = fields[5];
  }

  condition.rootKind = RootKindOf(condition.root);
  const bool local = condition.rootKind == kConditionRootLocal;
  // A file condition has no value name, so its third field carries the view.
  condition.viewWord = local ? condition.valueName : condition.view;
  condition.only32 = condition.viewWord == kOnly32;
  // For example, "LOCAL;C:\x.exe;only32" gives valueName "only32", so viewWord and only32 are set,
  // the operator defaults to "FCY", and the test is kConditionFile.
  condition.appliedOperator = !condition.op.empty() ? condition.op : (local ? "FCY" : "RCY");
  // The test follows the applied operator, so an empty operator on a registry root becomes "RCY"
  // and a lookup.
  condition.test = local ? kConditionFile : RegistryTestOf(condition.appliedOperator);
  return condition;
}

BitSpecRequest ReadBitSpec(const std::string& bit_spec) {
  // Checked first, so a text holding both markers gives kBitSpecReal64.
  if (bit_spec.find("[real]64") != std::string::npos) return kBitSpecReal64;
  if (bit_spec.find("[real]32") != std::string::npos) return kBitSpecReal32;
  return kBitSpecNone;
}

ConditionMode ResolveConditionMode(const ConditionString& condition, BitSpecRequest request,
                                   int os_bits, bool wow64) {
  ConditionMode mode;
  // A 32-bit report under WOW64 is the unmanifested view of a 64-bit system:
  // "[real]64" asks to look at what the 64-bit side installed.
  mode.real64 = request == kBitSpecReal64 && os_bits == 32 && wow64;
  mode.real32 = request == kBitSpecReal32;
  // only32 wins over real64, and it also turns expandReal off.
  if (condition.only32) {
    mode.registryView = 32;
  } else if (mode.real64) {
    mode.registryView = 64;
  }
  mode.expandReal = !condition.only32 && (mode.real64 || mode.real32);
  return mode;
}

std::string ConditionExistenceResult(const ConditionString& condition, bool found) {
  if (!found) return std::string();
  switch (condition.test) {
    case kConditionKeyExists:
      return KeyLocation(condition);
    case kConditionValueExists:
      return ValueLocation(condition);
    default:
      return std::string();
  }
}

std::string ConditionReadResult(const ConditionString& condition, const std::string& value) {
  // An empty value fails every read test, including "RCNVC" with empty expected data.
  if (value.empty()) return std::string();
  switch (condition.test) {
    case kConditionValueNonEmpty:
      return ValueLocation(condition);
    case kConditionValueEquals:
      // Only the comparison ignores case; the result carries field 4 as written, not the value
      // read.
      if (ToUpperText(value) != ToUpperText(condition.data)) return std::string();
      return ValueLocation(condition) + "=" + condition.data;
    case kConditionLookup:
      return CleanLookupPath(value, condition.data);
    default:
      return std::string();
  }
}

std::string CleanLookupPath(const std::string& value, const std::string& file_name) {
  std::string path = value;
  if (!file_name.empty()) path += "\\" + file_name;
  // Triples are collapsed before doubles, so four backslashes become two and then one.
  path = ReplaceAll(path, "\\\\\\", "\\");
  path = ReplaceAll(path, "\\\\", "\\");
  path = ReplaceAll(path, "\"", "");
  // The cut falls after the last ".exe", so trailing arguments go. A ".dll" is used only when no
  // ".exe" appears anywhere.
  std::string::size_type cut = path.rfind(".exe");
  if (cut == std::string::npos) cut = path.rfind(".dll");
  if (cut != std::string::npos) path.erase(cut + 4);
  return path;
}

bool ConditionYieldsFile(const std::string& applied_operator) {
  // Only the length is checked, not the letters.
  return applied_operator.size() == 3;
}

bool ConditionWantsProcessCheck(const std::string& applied_operator) {
  return ConditionYieldsFile(applied_operator) && applied_operator != "RCN" &&
         applied_operator != "FCN";
}

}  // namespace corvale
