/*
 * Produces signed setup-info envelopes and pins site keys in the registry for tests, using the
 * corvale-seal tool from the binary folder. SignSetupInfo writes the XML to a file, runs the tool
 * on it and returns the file the tool writes. PinSiteKeys has the tool write a .reg file, imports
 * it with reg.exe into the 32-bit view and checks the result through ReadSitePins. UnpinSite
 * deletes those values again.
 */
#include "tests/win/support/site_pins.h"

#include <windows.h>

#include "core/operator_signature.h"
#include "core/win/registry.h"
#include "core/win/site_keys.h"
#include "tests/win/support/child_process.h"
#include "tests/win/support/test_files.h"
#include "tests/win/support/test_paths.h"

namespace corvale {
namespace test_support {

const char kSiteKey[] = "site_3072.pem";
const char kNextKey[] = "next_2048.pem";

namespace {

std::string KeyPath(const std::string& key) { return BinaryDirectory() + "\\operator_keys\\" + key; }

std::string Tool() { return "\"" + BinaryDirectory() + "\\corvale-seal.exe\""; }

}  // namespace

std::string SignSetupInfo(const std::string& xml, const std::string& guid, const std::string& key,
                          const std::string& server, const std::string& options, const std::string& name) {
  std::string dir = BinaryDirectory();
  // Files are named after the caller's name so that separate tests don't share them; for example,
  // name a gives a_signed_setupinfo.xml and a_signed_setupinfo.xml.enc.
  std::string input = dir + "\\" + name + "_signed_setupinfo.xml";
  std::string output = dir + "\\" + name + "_signed_setupinfo.xml.enc";
  if (!WriteWholeFile(input, xml)) return std::string();
  // An old output is removed first, so a failed run can't leave an earlier envelope to be read.
  DeleteFileA(output.c_str());
  int exit_code = -1;
  // options is inserted as it is and may carry several flags; the key path, server, output and
  // input are quoted.
  RunWithInput(Tool() + " --guid " + guid + " --sign-key \"" + KeyPath(key) + "\" --server \"" + server + "\" " +
                   options + " --output \"" + output + "\" \"" + input + "\"",
               "", 30000, &exit_code);
  // A nonzero exit code, including -1 for a run that did not end in time, gives an empty string.
  if (exit_code != 0) return std::string();
  return ReadWholeFile(output);
}

std::string OperatorBlockOf(const std::string& envelope) {
  std::string::size_type at = envelope.find(kOperatorSignatureBeginMarker);
  // Returns everything from the operator signature's begin marker to the end, or an empty string
  // when the marker is missing.
  return at == std::string::npos ? std::string() : envelope.substr(at);
}

bool PinSiteKeys(const std::string& guid, const std::vector<std::string>& keys, bool require) {
  std::string reg = BinaryDirectory() + "\\pin_site.reg";
  std::string command = Tool() + " --pin-reg --guid " + guid + (require ? " --require-site-keys" : "") +
                        " --output \"" + reg + "\"";
  // Each key file is one quoted argument, in the given order.
  for (const std::string& key : keys) command += " \"" + KeyPath(key) + "\"";
  int exit_code = -1;
  RunWithInput(command, "", 30000, &exit_code);
  if (exit_code != 0) return false;
  // A 32-bit reg.exe, as a 32-bit installer on 64-bit Windows would start.
  RunWithInput("reg.exe import \"" + reg + "\" /reg:32", "", 30000, &exit_code);
  if (exit_code != 0) return false;
  // Success needs at least one key read back and, when require is set, the require flag stored as
  // DWORD 1 in the 32-bit view.
  return !ReadSitePins(guid).keys.empty() &&
         (!require || RegReadDword(HKEY_LOCAL_MACHINE, kProductKey, kRequireSiteKeysValue, 32) == 1);
}

void UnpinSite(const std::string& guid) {
  // Removes both key values for the site and the product-wide require flag, all in the 32-bit
  // view.
  RegDeleteValue(kSiteKeysKey, guid, 32);
  RegDeleteValue(kSiteKeysKey, guid + kSecondKeySuffix, 32);
  RegDeleteValue(kProductKey, kRequireSiteKeysValue, 32);
}

}  // namespace test_support
}  // namespace corvale
