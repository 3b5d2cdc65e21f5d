// String-table IDs of the install manager's texts (English text alongside).
// Plain #defines: corvale_adm.rc includes this header too, and the resource
// compiler reads macros, not enums. The numbers are part of the site contract
// (a site's own texts are keyed by them), so they never change.
#ifndef CORVALE_ADMIN_UI_TEXT_IDS_H
#define CORVALE_ADMIN_UI_TEXT_IDS_H

#define IDS_SOCKET_INIT_FAILED      103  // "failed inite Windows soket."
#define IDS_PARAMETER_ERROR         2223  // "Parameter Error!"
#define IDS_SETUP_INFO_URL_ERROR    2225  // "GetSetupInfo URL Error!"
#define IDS_SETUP_INFO_UNREACHABLE  2226  // "Cannot connect Skellan Server"
#define IDS_PACKAGE_DOWNLOAD_FAILED 2227  // "Cannot download Plug-in Setup File"
#define IDS_ADM_EXECUTE_FAILED      2228  // "SkellanAdm execute fail"
#define IDS_CLOSE                   2229  // "close"
#define IDS_CAB_EXTRACT_FAILED      2230  // "CAB file extract faile"
#define IDS_MUST                    2231  // "(must)"
#define IDS_INF_MISSING             2232  // "INF file is not exist"
#define IDS_INSTALL_FAILED          2233  // "install failed"
#define IDS_INF_PARSE_FAILED        2234  // "INF file parsing fail"
#define IDS_DEFAULT_INSTALL_FAILED  2235  // "DEFAULTINSTALL execute fail"
#define IDS_HOOK_FAILED             2236  // "HOOK execute fail"
#define IDS_ADD_CODE_FAILED         2237  // "ADDCODE execute fail"
#define IDS_UNINSTALL_FAILED        2238  // "UNINSTALL execute fail"
#define IDS_UNINSTALL_COMPLETE      2239  // "UNINSTALL complete."
#define IDS_SETUP_LOG_NOT_SENT      2240  // "fail to send setup log."
#define IDS_ALL_SET_UP              2241  // "All Items are setup."
#define IDS_ERROR                   2242  // "Error."
#define IDS_DOWNLOADING_SUFFIX      2243  // " -> Downloading Module"
#define IDS_INSTALLING_SUFFIX       2244  // " -> Installing Module"
#define IDS_SETUP_SUFFIX            2245  // " -> Setup complete"
#define IDS_SETUP_COMPLETED         2246  // "Setup completed."
#define IDS_INSTALLED               2247  // "Installed"
#define IDS_NOT_INSTALLED           2248  // "Not installed"
#define IDS_DELETED                 2249  // "Deleted"
#define IDS_REQUIRED                2250  // "Required"
#define IDS_COMPLETED               2251  // "Completed"
#define IDS_NO_SETUP_ITEM           2252  // "No Setup Item"
#define IDS_NO_DELETE_ITEM          2253  // "No Delete Item"
#define IDS_DELETING_SUFFIX         2254  // " -> Deleting Module"
#define IDS_BACKUP_URL              2255  // "BackUP DownLoad URL"
#define IDS_HELP_NOTICE             2256  // "** The press of a [ok] button will open the Help page. **"
#define IDS_ALL_UNINSTALLED         2257  // "All Items are uninstalled."
#define IDS_UNINSTALL_COMPLETED     2258  // "Uninstall completed."
#define IDS_DELETED_SUFFIX          2259  // " -> Deleted"
#define IDS_INSTALL_TAB             2260  // "Install"
#define IDS_UNINSTALL_TAB           2261  // "Uninstall"
#define IDS_NUMBER                  2262  // "Num"
#define IDS_MODULE_NAME             2263  // "Module Name"
#define IDS_INSTALL_STATUS          2264  // "Install Status"
#define IDS_DOWNLOAD_URL_COLUMN     2265  // "Download URL"
#define IDS_CHECK                   2266  // "Check"
#define IDS_CLSID                   2267  // "CLSID"
#define IDS_UNINSTALL_FILE_MISSING  2268  // "Error : Cannot find Uninstall File"
#define IDS_FOLDER_NOT_CREATED      2269  // "Cant find %s folder. Create folder in direct"
#define IDS_INSTALL_FAIL            2270  // "install fail."
#define IDS_ENVELOPE_FORMAT         2271  // "invalidate format of enc-xml."
#define IDS_ENVELOPE_SIGNATURE      2272  // "invalidate signature of enc-xml."
#define IDS_SETUP_INFO_FORMAT       2273  // "invalidate format of dec-xml."
#define IDS_PACKAGE_DIGEST          2274  // "cannot verify install package."
#define IDS_DATA_ERROR              2275  // "Data Error1"
#define IDS_DOWNLOADING             2276  // "downloading"
#define IDS_BACK_DOWNLOADING        2277  // "back downloading"
#define IDS_FAILED_DOWNLOAD         2278  // "failed download"
#define IDS_VERIFYING               2279  // "verifying"
#define IDS_FAILED_VERIFY           2280  // "failed verify"
#define IDS_INSTALLING              2281  // "installing"
#define IDS_FAILED_INSTALL          2282  // "failed install"
#define IDS_INSTALL_SUCCESS         2283  // "install success"
#define IDS_UNINSTALLING            2284  // "uninstalling"
#define IDS_FAILED_UNINSTALL        2285  // "failed uninstall"
#define IDS_UNINSTALL_SUCCESS       2286  // "uninstall success"
#define IDS_ERROR_HEADING           2287  // "The following error occurred during the installation"
#define IDS_RAISE_ERROR             2288  // "Raise Error"
#define IDS_DOWNLOAD_URL            2289  // "DownLoad URL"
#define IDS_STAGE                   2290  // "Status"
#define IDS_EACH                    2291  // "Each  "
#define IDS_TOTAL                   2292  // "Total "
#define IDS_SELECT_INSTALL          2294  // "please select install items."
#define IDS_SELECT_UNINSTALL        2295  // "please select uninstall items."
#define IDS_SELECT_ALL              2296  // "select all"
#define IDS_INVALID_SSL             2297  // "invalid SSL"
#define IDS_HELP_NOT_OPENED         2298  // "Help (not opened)"

#ifndef RC_INVOKED

namespace corvale {

enum UiTextId {
  kTextSocketInitFailed = IDS_SOCKET_INIT_FAILED,
  kTextParameterError = IDS_PARAMETER_ERROR,
};

}  // namespace corvale

#endif  // RC_INVOKED

#endif
