// Removal of the installed product: the bridge framework's part by its own
// uninstaller, then our install directory and registry keys.
#ifndef CORVALE_UNINSTALL_WIN_PRODUCT_REMOVAL_H
#define CORVALE_UNINSTALL_WIN_PRODUCT_REMOVAL_H

namespace corvale {

// Result codes of RemoveProduct.
enum ProductRemovalResult {
  kProductRemoved = 0,
  kNoInstallDirectory = 1,     // value missing, unreadable, or not a directory we may remove
  kNoBridgeUninstaller = 2,    // not (or no longer) installed: nothing is touched
};

int RemoveProduct();

}  // namespace corvale

#endif
