/*
 * Makes a registry key unopenable for a test by replacing its access list with a single deny-all
 * entry for Everyone. On destruction, it restores the list saved beforehand. The constructor
 * copies the key's current DACL into previous_ before writing the new one. The destructor acts
 * only when that copy was taken.
 */
#include "tests/win/support/denied_key.h"

#include <aclapi.h>

#include "core/win/wide_text.h"

namespace corvale {
namespace test_support {

ScopedDeniedKey::ScopedDeniedKey(HKEY root, const std::string& path) : root_(root), path_(ToWide(path)) {
  HKEY key = NULL;
  if (RegCreateKeyExW(root_, path_.c_str(), 0, NULL, 0, READ_CONTROL | WRITE_DAC | KEY_WOW64_32KEY, NULL, &key,
                      NULL) != ERROR_SUCCESS) {
    return;
  }
  DWORD size = 0;
  // This first call, with no buffer, only reports the size needed.
  RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, NULL, &size);
  previous_.resize(size);
  // If the current list can't be read, the key is left unchanged and previous_ stays empty, so the
  // destructor does nothing.
  if (size == 0 || RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, previous_.data(), &size) != ERROR_SUCCESS) {
    previous_.clear();
    RegCloseKey(key);
    return;
  }
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = NULL;
  PACL list = NULL;
  if (AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone)) {
    EXPLICIT_ACCESSW entry = {};
    entry.grfAccessPermissions = KEY_ALL_ACCESS;
    entry.grfAccessMode = DENY_ACCESS;
    entry.grfInheritance = NO_INHERITANCE;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    // With TRUSTEE_IS_SID, ptstrName carries the SID pointer itself.
    entry.Trustee.ptstrName = static_cast<LPWSTR>(everyone);
    SECURITY_DESCRIPTOR descriptor;
    // Given no old list, SetEntriesInAclW builds a list holding only this deny entry. denied_ is
    // true only when every step up to RegSetKeySecurity succeeds.
    denied_ = SetEntriesInAclW(1, &entry, NULL, &list) == ERROR_SUCCESS &&
              InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
              SetSecurityDescriptorDacl(&descriptor, TRUE, list, FALSE) &&
              RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor) == ERROR_SUCCESS;
  }
  // Both allocations are freed on every path, including a partial failure.
  if (list != NULL) LocalFree(list);
  if (everyone != NULL) FreeSid(everyone);
  RegCloseKey(key);
}

ScopedDeniedKey::~ScopedDeniedKey() {
  if (previous_.empty()) return;
  // The owner may always change the list, whatever it says.
  HKEY key = NULL;
  if (RegOpenKeyExW(root_, path_.c_str(), 0, WRITE_DAC | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) return;
  RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, previous_.data());
  RegCloseKey(key);
}

}  // namespace test_support
}  // namespace corvale
