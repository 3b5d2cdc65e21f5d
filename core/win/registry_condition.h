// Interpreting a module's ConditionString on this machine: reading the
// registry value or key it names, or expanding the local file path it gives,
// and on top of that finding the module's file and version and checking
// that its program runs.
#ifndef CORVALE_CORE_WIN_REGISTRY_CONDITION_H
#define CORVALE_CORE_WIN_REGISTRY_CONDITION_H

#include <string>

namespace corvale {

struct ConditionOutcome {
  // A registry location ("HKCU\key,value") for existence tests, a file path
  // for lookups and file conditions; empty when nothing was found.
  std::string result;
  // The operator applied, "RCY" / "FCY" filled in when none was written.
  std::string appliedOperator;
};

// `bit_spec` is the module's os bit text; only "[real]64" and "[real]32"
// in it matter.
ConditionOutcome EvaluateCondition(const std::string& condition, const std::string& bit_spec);

struct LocatedFile {
  bool found = false;
  std::string path;     // file path, or registry location of an existence test
  std::string version;  // version item read, or "Self_Check"
};

// `item` is "ProductVersion", "FileVersion" or "Self_Check" (presence is
// enough). Existence tests are always presence checks and name no file.
LocatedFile LocateByCondition(const std::string& condition, const std::string& item,
                              const std::string& bit_spec);

// Refines a status already computed for the module: 1 when the condition
// finds nothing, 9 when the located program is not running (unless the
// operator waives the check or Internet Explorer on Windows 8 and later may
// host it), otherwise `status` unchanged.
int CheckProcessCondition(const std::string& condition, int status, const std::string& bit_spec);

}  // namespace corvale

#endif
