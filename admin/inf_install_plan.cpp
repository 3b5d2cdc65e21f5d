/*
 * Turns a parsed INF document into install decisions and checks the names, versions and digests it
 * declares. PlanInfInstall walks the sections once. ReadAddCodeEntry then reads an Add.Code
 * entry's own section, and AddCodeSource, AddCodeDigest, AddCodeDestination and DecideFileReplace
 * judge what it read. Capped cuts values to the size the header's buffers hold, and
 * FileNameProblem is the shared name test behind IsPlainFileName.
 */
#include "admin/inf_install_plan.h"

#include "core/text_util.h"
#include "core/version_compare.h"

namespace corvale {

namespace {

const double kAdvancedInfVersion = 2.0;

std::string Capped(const std::string& value) {
  // A value of 519 characters or fewer is kept; a longer one keeps its first 519, as a
  // 520-character buffer with its terminator would.
  if (value.size() < kInfValueCapacity) return value;
  return value.substr(0, kInfValueCapacity - 1);
}

void Collect(const InfSection& section, std::vector<InfEntry>* list) {
  for (const InfEntry& entry : section.entries) {
    InfEntry kept;
    kept.name = entry.name;
    kept.value = Capped(entry.value);
    list->push_back(kept);
  }
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

double LeadingNumber(const std::string& text) {
  // Reads an optional sign, then digits and a fraction, by hand and stops at the first other
  // character: " 1.5x" gives 1.5, while "abc" or "-" gives 0.
  std::string::size_type at = text.find_first_not_of(" \t");
  if (at == std::string::npos) return 0;
  double sign = 1;
  if (text[at] == '-' || text[at] == '+') {
    if (text[at] == '-') sign = -1;
    ++at;
  }
  double value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = value * 10 + (text[at] - '0');
    if (value > 1e9) return sign * value;  // far past any version that matters
  }
  if (at < text.size() && text[at] == '.') {
    double scale = 0.1;
    // Fraction digits stop once the scale falls below 1e-9, so a long tail of digits adds nothing
    // more.
    for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9' && scale > 1e-9; ++at) {
      value += (text[at] - '0') * scale;
      scale /= 10;
    }
  }
  return sign * value;
}

InfInstallPlan PlanInfInstall(const InfDocument& document) {
  InfInstallPlan plan;
  // Order matters: a [Version] or [DefaultInstall] that comes after Setup Hooks or Add.Code still
  // switches to the default install, and the plan keeps the entries collected so far.
  for (const InfSection& section : document.Sections()) {
    if (EqualsNoCase(section.name, "version")) {
      // An absent or empty AdvancedINF reads as 0, and so does a value like "v2", so each chooses
      // the default install.
      if (LeadingNumber(Capped(document.Value(section.name, "AdvancedINF"))) < kAdvancedInfVersion) {
        plan.default_install = true;
        return plan;
      }
    } else if (EqualsNoCase(section.name, "defaultinstall")) {
      plan.default_install = true;
      return plan;
    } else if (EqualsNoCase(section.name, "Setup Hooks")) {
      Collect(section, &plan.hooks);
    } else if (EqualsNoCase(section.name, "Add.Code")) {
      Collect(section, &plan.add_code);
    }
  }
  return plan;
}

std::string EntrySection(const InfEntry& entry) { return entry.value.empty() ? entry.name : entry.value; }

std::string ExpandHookCommand(const std::string& run, const std::string& extract_folder,
                              const std::string& object_folder) {
  std::string command = run;
  while (command.find("\"\"\"") != std::string::npos) command = ReplaceAll(command, "\"\"\"", "\"");
  command = ReplaceAll(command, "%EXTRACT_DIR%", extract_folder);
  return ReplaceAll(command, "%OBJECT_DIR%", object_folder);
}

namespace {

std::wstring ReplaceAllWide(const std::wstring& text, const std::wstring& from, const std::wstring& to) {
  // An empty pattern returns the text unchanged rather than finding a match at the same position
  // again and again.
  if (from.empty()) return text;
  std::wstring result;
  std::wstring::size_type at = 0;
  while (true) {
    std::wstring::size_type found = text.find(from, at);
    if (found == std::wstring::npos) break;
    result.append(text, at, found - at);
    result += to;
    at = found + from.size();
  }
  result.append(text, at, std::wstring::npos);
  return result;
}

}  // namespace

std::wstring ExpandHookCommand(const std::wstring& run, const std::wstring& extract_folder,
                               const std::wstring& object_folder) {
  std::wstring command = run;
  while (command.find(L"\"\"\"") != std::wstring::npos) command = ReplaceAllWide(command, L"\"\"\"", L"\"");
  command = ReplaceAllWide(command, L"%EXTRACT_DIR%", extract_folder);
  return ReplaceAllWide(command, L"%OBJECT_DIR%", object_folder);
}

AddCodeEntry ReadAddCodeEntry(const InfDocument& document, const InfEntry& listing) {
  AddCodeEntry entry;
  // The file name is set even when its section is missing, so the caller then gets an entry with
  // only that field filled.
  entry.file_name = listing.name;
  const InfSection* section = document.Find(EntrySection(listing));
  if (section == nullptr) return entry;
  bool have_source = false;
  for (const InfEntry& item : section->entries) {
    std::string name = ToUpperText(item.name);
    std::string value = Capped(item.value);
    if (name == "FILEVERSION") {
      entry.file_version = value;
    } else if (!have_source && StartsWithNoCase(name, "FILE")) {
      entry.source = value;
      have_source = true;
    } else if (name == "CLSID") {
      entry.clsid = value;
    } else if (name == "DESTDIR") {
      entry.dest_dir = value;
    } else if (name == "REGISTERSERVER") {
      entry.register_server = EqualsNoCase(value, "yes");
    } else if (name == "HOOK") {
      entry.hook = value;
    } else if (name == "HASH") {
      entry.hash = value;
    }
  }
  return entry;
}

int AddCodeSource(const AddCodeEntry& entry) {
  if (EqualsNoCase(entry.source, "thiscab")) return kSourceThisCab;
  if (StartsWithNoCase(entry.source, "http")) return kSourceHttp;
  return kSourceUnknown;
}

std::string AddCodeDigest(const AddCodeEntry& entry) {
  std::string hash = TrimSpaces(entry.hash);
  // Only exactly 64 hex digits after trimming are accepted; upper-case letters are lowered in
  // place, so "AB..." and "ab..." give the same digest.
  if (hash.size() != 64) return std::string();
  for (char& c : hash) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::string();
  }
  return hash;
}

int AddCodeDestination(const AddCodeEntry& entry) {
  std::string dest = TrimSpaces(entry.dest_dir);
  // Only the exact codes after trimming count; "010" or a folder path falls through to the
  // runtime-DLL check and then to the cache.
  if (dest == "10") return kFolderWindows;
  if (dest == "11") return kFolderSystem;
  const char* const runtime[] = {"mfc42.dll", "msvcrt.dll", "olepro32.dll"};
  for (const char* name : runtime) {
    if (EqualsNoCase(entry.file_name, name)) return kFolderSystem;
  }
  return kFolderCache;
}

bool IsDeclaredFileVersion(const std::string& version) {
  std::vector<std::string> pieces = SplitText(ReplaceAll(version, ".", ","), ",");
  if (pieces.empty() || pieces.size() > 4) return false;
  for (const std::string& piece : pieces) {
    std::string digits = TrimSpaces(piece);
    if (digits.empty() || digits.size() > 5) return false;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
    }
  }
  return true;
}

FileReplaceDecision DecideFileReplace(const std::string& existing_version, const std::string& declared_version) {
  // An empty existing version always replaces, before the declared one is even checked.
  if (existing_version.empty()) return kReplaceNoExistingVersion;
  if (!IsDeclaredFileVersion(declared_version)) return kKeepDeclaredUnreadable;
  // Blanks are removed before comparing, because IsDeclaredFileVersion allows them around each
  // piece.
  std::string declared = ReplaceAll(declared_version, " ", "");
  return CompareVersion(existing_version, declared) == kVersionInstalledOlder ? kReplaceDeclaredNewer
                                                                             : kKeepExistingSameOrNewer;
}

bool ShouldReplaceFile(const std::string& existing_version, const std::string& declared_version) {
  FileReplaceDecision decision = DecideFileReplace(existing_version, declared_version);
  return decision == kReplaceNoExistingVersion || decision == kReplaceDeclaredNewer;
}

const char* FileReplaceReason(FileReplaceDecision decision) {
  switch (decision) {
    case kReplaceNoExistingVersion:
      return "no file with a version at the destination";
    case kReplaceDeclaredNewer:
      return "the declared fileversion is newer";
    case kKeepExistingSameOrNewer:
      return "the existing file is as new or newer";
    default:
      return "the declared fileversion is not a version";
  }
}

bool IsDeviceName(const std::string& name) {
  // Windows takes the part before the first dot, blanks at its end dropped.
  std::string base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  base = ToUpperText(base);
  const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : devices) {
    if (base == device) return true;
  }
  // COM0 and LPT0 are not device names here; only the digits 1 to 9 may follow.
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

std::string FileNameProblem(const std::string& name) {
  if (name.empty()) return "it is empty";
  // Checks run in a fixed order (leaving the folder, bad characters, trailing dot or blank, device
  // name), and the first one that fails gives the message.
  if (name == "." || name == ".." || name.find_first_of("\\/:") != std::string::npos) {
    return "it would leave its folder";
  }
  for (unsigned char c : name) {
    // Control characters below 0x20 and the wildcard, quote, angle and pipe characters are
    // refused; bytes of 0x80 and above pass.
    if (c < 0x20 || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|') {
      return "it holds a character no file name may hold";
    }
  }
  // Windows drops a name's trailing dots and blanks: "..." or ".. " would
  // name the folder or its parent, "setup.exe." another file than checked.
  if (name.back() == '.' || name.back() == ' ') return "it ends in a dot or blank, which Windows drops";
  if (IsDeviceName(name)) return "it names a Windows device";
  return std::string();
}

bool IsPlainFileName(const std::string& name) { return FileNameProblem(name).empty(); }

}  // namespace corvale
