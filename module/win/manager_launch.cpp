#include "module/win/manager_launch.h"

#include <windows.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "core/exit_result_key.h"
#include "core/text_util.h"
#include "core/win/install_location.h"
#include "core/win/registry.h"
#include "core/win/scoped_handles.h"
#include "core/win/start_program.h"
#include "core/win/wide_text.h"
#include "module/install_parameters.h"
#include "module/property_store.h"

namespace corvale {

const wchar_t kManagerWindowTitle[] = L"Corvale - Module Install Solution";

namespace {

const DWORD kPollMs = 200;
const DWORD kRedrawMs = 100;
// A user hive that refuses every key will not accept the next one either;
// this bounds the wait to a few seconds instead of forever.
const int kMaxDraws = 50;

// Creates the key for `number` and clears a result a much earlier request
// with the same number may have left in it, so that the poll cannot take
// that one for this manager's answer.
bool PrepareResultKey(int number) {
  ScopedRegKey key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, ToWide(ExitResultKey(number)).c_str(), 0, NULL, 0,
                      KEY_QUERY_VALUE | KEY_SET_VALUE, NULL, key.Receive(), NULL) != ERROR_SUCCESS) {
    return false;
  }
  LONG cleared = RegDeleteValueW(key.Get(), NULL);
  return cleared == ERROR_SUCCESS || cleared == ERROR_FILE_NOT_FOUND;
}

// 0 when none could be had. Numbers start at 1: the manager treats the
// number as text it must find again, and 0 is what a missing one reads as.
int DrawRequestNumber() {
  std::srand(static_cast<unsigned>(std::time(NULL)));
  for (int draw = 0; draw < kMaxDraws; ++draw) {
    int number = std::rand();
    if (number < 1) continue;
    if (PrepareResultKey(number)) return number;
    Sleep(kRedrawMs);
  }
  return 0;
}

int ReadResult(const std::string& key) {
  std::string text = RegReadString(HKEY_CURRENT_USER, key, "", 0);
  return text.empty() ? kManagerNoResultYet : AtoiText(text);
}

// Waits for the manager's answer. While its process is known, an ended
// process with no answer ends the wait: nothing will come any more.
int PollResult(const std::string& key, const ScopedHandleObject& process) {
  for (;;) {
    int result = ReadResult(key);
    if (result != kManagerNoResultYet) return result;
    if (!process) {
      Sleep(kPollMs);
      continue;
    }
    if (WaitForSingleObject(process.Get(), kPollMs) == WAIT_OBJECT_0) {
      // It may have written just before it ended.
      result = ReadResult(key);
      return result != kManagerNoResultYet ? result : kLaunchEndedWithoutResult;
    }
  }
}

}  // namespace

int LaunchManager() {
  if (FindWindowW(NULL, kManagerWindowTitle) != NULL) return kManagerAlreadyRunning;
  std::string parameters;
  if (BuildInstallParameters(&PropertyStore::Instance(), &parameters) != 0) return kLaunchOutOfMemory;
  std::string path = InstallDirectory() + "\\" + "Corvale" + "Adm.exe";
  int number = DrawRequestNumber();
  if (number < 1) return kLaunchNoRequestNumber;
  parameters += RequestNumberParameter(number);

  ScopedHandleObject process;
  int started = StartProgramDetached(path, parameters, &process);
  if (started != kStartProgramOk) return started;
  return PollResult(ExitResultKey(number), process);
}

}  // namespace corvale
