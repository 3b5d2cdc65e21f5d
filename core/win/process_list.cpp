/*
 * Answers whether a program at a given path is running. It lists process IDs, opens each one with
 * a query right suited to the OS version and reads its image file name. The list of lower-case
 * image names is taken once per LookupSession and shared by later questions; without a session it
 * is taken afresh on each call.
 */
#include "core/win/process_list.h"

#include <windows.h>
#include <psapi.h>

#include <vector>

#include "core/text_util.h"
#include "core/win/lookup_session.h"
#include "core/win/os_info.h"
#include "core/win/scoped_handles.h"
#include "core/win/wide_text.h"

namespace corvale {

namespace {

const DWORD kMaxProcesses = 1024;
const DWORD kImageNameUnits = 520;  // 1040 bytes
const DWORD kQueryLimitedInformation = 0x1000;

struct NameParts {
  std::string base;       // last component up to its first '.'
  std::string extension;  // after the last '.'
};

// For example "\device\x\app.v2.exe" gives base "app" and extension "exe"; a name without a dot
// has an empty extension.
NameParts SplitName(const std::string& path) {
  NameParts parts;
  std::string::size_type slash = path.find_last_of("\\/");
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  parts.base = file.substr(0, file.find('.'));
  std::string::size_type dot = file.rfind('.');
  if (dot != std::string::npos) parts.extension = file.substr(dot + 1);
  return parts;
}

// XP and Server 2003 do not know the limited query right.
DWORD QueryRight() {
  OsInfo os;
  GetOsInfo(&os);
  if (os.version == "5.1" || os.version == "5.2") return PROCESS_QUERY_INFORMATION;
  return kQueryLimitedInformation;
}

std::string ImageName(DWORD id, DWORD right) {
  ScopedHandleObject process(OpenProcess(right, FALSE, id));
  // Processes that cannot be opened with the chosen right are left out of the list.
  if (!process) return std::string();
  wchar_t name[kImageNameUnits + 1] = {0};
  DWORD units = GetProcessImageFileNameW(process.Get(), name, kImageNameUnits);
  if (units == 0) return std::string();
  return ToLowerText(ToNarrow(name, kImageNameUnits));
}

// The lower-case image names of the processes this user may query; false
// when the list could not be taken.
bool TakeProcessImages(std::vector<std::string>* images) {
  images->clear();
  DWORD ids[kMaxProcesses] = {0};
  DWORD bytes = 0;
  // At most 1024 IDs are read, and bytes tells how many slots were filled; ID 0 is skipped below.
  if (!EnumProcesses(ids, sizeof(ids), &bytes)) return false;
  DWORD count = bytes / sizeof(DWORD);
  DWORD right = QueryRight();
  for (DWORD i = 0; i < count; ++i) {
    if (ids[i] == 0) continue;
    std::string image = ImageName(ids[i], right);
    if (!image.empty()) images->push_back(image);
  }
  return true;
}

// Within a LookupSession the list is taken once, at the first question.
bool ProcessImages(std::vector<std::string>* own, const std::vector<std::string>** images) {
  LookupSession* session = LookupSession::Current();
  if (session == nullptr) {
    *images = own;
    return TakeProcessImages(own);
  }
  // processes_taken marks the attempt even when listing failed, so a failure is also reused for
  // the rest of the session.
  if (!session->processes_taken) {
    session->processes_taken = true;
    session->processes_listed = TakeProcessImages(&session->process_images);
  }
  *images = &session->process_images;
  return session->processes_listed;
}

}  // namespace

bool IsProcessRunning(const std::string& path) {
  std::string wanted = ToLowerText(path);
  // A path under three characters has nothing after a drive prefix to compare.
  if (wanted.size() < 3) return false;
  // Dropping the first two characters, for example "c:\a\b.exe" to "\a\b.exe", lets the tail match
  // inside a device-form image name, which must also have the same base and extension.
  std::string without_drive = wanted.substr(2);
  NameParts wanted_parts = SplitName(wanted);

  std::vector<std::string> own;
  const std::vector<std::string>* images = nullptr;
  if (!ProcessImages(&own, &images)) return false;
  for (const std::string& image : *images) {
    NameParts parts = SplitName(image);
    if (parts.base == wanted_parts.base && parts.extension == wanted_parts.extension &&
        image.find(without_drive) != std::string::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace corvale
