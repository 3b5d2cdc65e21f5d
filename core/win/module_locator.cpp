/*
 * Finds where a module's file is installed and which version it carries, by dispatching on the
 * module's type to one of several lookups: COM registration, the plug-in registry, the bridge
 * registration, the service manager or a condition lookup. LocateInstalledModule first picks the
 * version item and the self-check form. When the thread has a LookupSession, it keeps each answer
 * in the session's located map under a key built from the module's clsid, item, self-check flag
 * and osBit, so a repeated question in one session skips the registry and file reads.
 */
#include "core/win/module_locator.h"

#include <windows.h>

#include <vector>

#include "core/module_type.h"
#include "core/text_util.h"
#include "core/version_compare.h"
#include "core/win/lookup_session.h"
#include "core/win/registry.h"
#include "core/win/service_control.h"
#include "core/win/version_resource.h"
#include "core/win/local_file.h"
#include "core/win/wide_text.h"

namespace corvale {

namespace {

const char kMozillaPluginsKey[] = "Software\\MozillaPlugins";
const char kPontaraKey[] = "Software\\Tovarel\\Pontara";

// Turns a path and version into a found result only when both are non-empty and the file exists;
// in every other case it returns a default-constructed LocatedFile.
LocatedFile Found(const std::string& path, const std::string& version) {
  LocatedFile located;
  if (path.empty() || version.empty() || !LocalFileExists(path)) return located;
  located.found = true;
  located.path = path;
  located.version = version;
  return located;
}

LocatedFile LocateActiveX(const std::string& key, const std::string& item) {
  // The COM server's path is the default (unnamed) value of the class's InprocServer32 key under
  // HKEY_CLASSES_ROOT.
  std::string path = RegReadString(HKEY_CLASSES_ROOT, "CLSID\\" + key + "\\InprocServer32", "", 0);
  if (path.empty()) return LocatedFile();
  return Found(path, ReadVersionResource(path, item));
}

LocatedFile LocateNpapi(const std::string& mime_type, const std::string& item) {
  const HKEY roots[] = {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};
  std::string path;
  std::string version;
  // The current user's plug-ins are searched before the machine's. Within one root every plug-in
  // subkey is checked, and a later one whose type list also matches replaces the earlier path and
  // version, because the break only leaves the type loop.
  for (HKEY root : roots) {
    std::vector<std::string> plugins = RegEnumSubkeys(root, kMozillaPluginsKey, 0);
    for (const std::string& plugin : plugins) {
      std::string candidate = RegReadString(root, std::string(kMozillaPluginsKey) + "\\" + plugin, "Path", 0);
      if (candidate.empty()) continue;
      // A plug-in's MIME types come from its version resource as one '|'-separated text; for
      // example "a/x|b/y" gives two entries, each compared exactly with mime_type.
      std::vector<std::string> types = SplitText(ReadVersionResource(candidate, kMimeTypeItem), "|");
      for (const std::string& type : types) {
        if (type == mime_type) {
          path = candidate;
          version = ReadVersionResource(candidate, item);
          break;
        }
      }
    }
    // The machine root is searched only when the user root gave no path and version together; a
    // match with an empty version keeps its path unless the next root matches.
    if (!path.empty() && !version.empty()) break;
  }
  return Found(path, version);
}

LocatedFile LocatePontara(const std::string& key, const std::string& item) {
  std::string path = PontaraRegisteredPath(key);
  if (path.empty()) return LocatedFile();
  return Found(path, ReadVersionResource(path, item));
}

LocatedFile LocateService(const std::string& service, const std::string& item) {
  std::string path = ServiceProgramPath(service);
  if (path.empty()) return LocatedFile();
  // For a self-check request no version resource is read: the marker itself is used as the
  // version, so Found only needs the service's program file to exist.
  std::string version = item == kSelfCheckMarker ? std::string(kSelfCheckMarker) : ReadVersionResource(path, item);
  return Found(path, version);
}

}  // namespace

// Splits key on ';' to choose the subkey and value name. "name" and "corvale;name" read the
// default value of that subkey, "key;value" reads value under key, and "x;key;value" ignores x.
// Any other piece count leaves both names empty. The stored text may carry a second '|' part; only
// one- or two-part texts give a path, and the path is the first part.
std::string PontaraRegisteredPath(const std::string& key) {
  std::vector<std::string> pieces = SplitText(key, ";");
  std::string key_name;
  std::string value_name;
  if (pieces.size() == 1) {
    key_name = pieces[0];
  } else if (pieces.size() == 2) {
    if (pieces[0] == "corvale") {
      key_name = pieces[1];
    } else {
      key_name = pieces[0];
      value_name = pieces[1];
    }
  } else if (pieces.size() == 3) {
    key_name = pieces[1];
    value_name = pieces[2];
  }
  std::string value = RegReadString(HKEY_LOCAL_MACHINE, std::string(kPontaraKey) + "\\" + key_name, value_name, 0);
  std::vector<std::string> parts = SplitText(value, "|");
  if (parts.size() != 1 && parts.size() != 2) return std::string();
  return parts[0];
}

namespace {

// Routes to the lookup for the module's type. The two application types get the self-check marker
// in place of the item when self_check is set; any other type is not found.
LocatedFile LocateUncached(const ModuleInfo& module, const std::string& read_item, bool self_check) {
  const std::string key = ModuleKey(module);
  switch (ModuleTypeOf(module)) {
    case kActiveXModule:
      return LocateActiveX(key, read_item);
    case kNpapiModule:
      return LocateNpapi(key, read_item);
    case kPontaraModule:
      return LocatePontara(key, read_item);
    case kApplicationModule:
      return LocateService(key, self_check ? std::string(kSelfCheckMarker) : read_item);
    case kApplication2Module:
      return LocateByCondition(key, self_check ? std::string(kSelfCheckMarker) : read_item, module.osBit);
    default:
      return LocatedFile();
  }
}

}  // namespace

LocatedFile LocateInstalledModule(const ModuleInfo& module, const std::string& item) {
  // A forced module is always read by the file-version item, whatever item the caller asked for.
  const std::string read_item = module.forced ? std::string(kFileVersionItem) : item;
  const bool self_check = module.version == kSelfCheckMarker;
  LookupSession* session = LookupSession::Current();
  // Without a session every call repeats the registry and file lookups.
  if (session == nullptr) return LocateUncached(module, read_item, self_check);
  // Everything the location depends on: the identifier (type and key),
  // the item read, the self-check form and the bit request.
  const std::string question = module.clsid + "\n" + read_item + "\n" + (self_check ? "1" : "0") + "\n" + module.osBit;
  auto kept = session->located.find(question);
  if (kept != session->located.end()) return kept->second;
  LocatedFile located = LocateUncached(module, read_item, self_check);
  // The result is kept even when nothing was found, so a missing module is not searched for again
  // in the same session.
  session->located[question] = located;
  return located;
}

}  // namespace corvale
