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
const int kMaxFailedDraws = 50;
// Result keys stay behind after their launch; a number whose key exists is
// drawn again at once. Even with thousands of old keys a free one comes
// within a few draws; this bound is for a hive where every key seems taken.
const int kMaxTakenDraws = 1000;

enum KeyClaim { kKeyClaimed, kKeyTaken, kKeyFailed };

// Claims the result key of `number` for this launch: only a key that did
// not exist before is ours. A key that exists belongs to another launch,
// perhaps one still waiting for its manager in another browser process, or
// holds an old result; both are left alone and another number is drawn.
KeyClaim ClaimResultKey(int number) {
  ScopedRegKey key;
  DWORD disposition = 0;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, ToWide(ExitResultKey(number)).c_str(), 0, NULL, 0,
                      KEY_QUERY_VALUE | KEY_SET_VALUE, NULL, key.Receive(), &disposition) != ERROR_SUCCESS) {
    return kKeyFailed;
  }
  return disposition == REG_CREATED_NEW_KEY ? kKeyClaimed : kKeyTaken;
}

// Mixes the bits of `value` so that a difference in any input bit changes
// the bits the runtime's generator draws its numbers from.
unsigned Mix(unsigned value) {
  value ^= value >> 16;
  value *= 0x7feb352dU;
  value ^= value >> 15;
  value *= 0x846ca68bU;
  value ^= value >> 16;
  return value;
}

// Two pages may launch in the same second, in one browser process or in
// two: the seed takes the process and thread and a high-resolution counter
// besides the time, so that their draws differ.
unsigned RequestNumberSeed() {
  LARGE_INTEGER counter;
  counter.QuadPart = 0;
  QueryPerformanceCounter(&counter);
  unsigned seed = Mix(static_cast<unsigned>(std::time(NULL)));
  seed = Mix(seed ^ static_cast<unsigned>(GetCurrentProcessId()));
  seed = Mix(seed ^ static_cast<unsigned>(GetCurrentThreadId()));
  seed = Mix(seed ^ static_cast<unsigned>(counter.LowPart));
  seed = Mix(seed ^ static_cast<unsigned>(counter.HighPart));
  return Mix(seed ^ static_cast<unsigned>(GetTickCount()));
}

// 0 when none could be had. Numbers start at 1: the manager treats the
// number as text it must find again, and 0 is what a missing one reads as.
int DrawRequestNumber() {
  std::srand(RequestNumberSeed());
  int failed = 0;
  int taken = 0;
  while (failed < kMaxFailedDraws && taken < kMaxTakenDraws) {
    int number = std::rand();
    if (number < 1) continue;
    KeyClaim claim = ClaimResultKey(number);
    if (claim == kKeyClaimed) return number;
    if (claim == kKeyTaken) {
      ++taken;
    } else {
      ++failed;
      Sleep(kRedrawMs);
    }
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
  // Without a directory the path would be "\\CorvaleAdm.exe", whatever lies
  // at the root of the current drive, and it would be started elevated.
  const std::string directory = InstallDirectory();
  if (directory.empty()) return kStartProgramNoDirectory;
  std::string path = directory + "\\" + "Corvale" + "Adm.exe";
  int number = DrawRequestNumber();
  if (number < 1) return kLaunchNoRequestNumber;
  parameters += RequestNumberParameter(number);

  ScopedHandleObject process;
  int started = StartProgramDetached(path, parameters, &process);
  if (started != kStartProgramOk) return started;
  return PollResult(ExitResultKey(number), process);
}

}  // namespace corvale
