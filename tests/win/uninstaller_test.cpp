// UnInstallCorvale.exe run for real: its boxes are read and answered from
// here, the product's keys and install directory are real ones of the test
// prefix, and a fake bridge uninstaller records that it ran.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/win/registry.h"
#include "core/win/scoped_handles.h"
#include "core/win/wide_text.h"
#include "tests/win/support/test_paths.h"

namespace corvale {
namespace {

// Its default value holds the install directory: InstallProduct writes install_ there, and the
// refusal test writes relative or climbing values there.
const wchar_t kInstallKey[] = L"Software\\Tovarel\\Corvale\\corvale\\Install";
// ProductKeys also puts a nested child below this key, and every one of them must be gone after a
// removal.
const wchar_t kProgramListKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Hestra Corvale";
const wchar_t kProductKey[] = L"Software\\Tovarel\\Corvale\\corvale";
// After a removal this key must be gone while its parent "Pontara" stays.
const wchar_t kBridgeKey[] = L"Software\\Tovarel\\Pontara\\corvale";
// Neighbours that belong to others and must survive.
const wchar_t kOtherBridgeKey[] = L"Software\\Tovarel\\Pontara\\othermodule";
const wchar_t kOtherProductKey[] = L"Software\\Tovarel\\Corvale\\othersite";

// Appended to an install directory; InstallProduct copies the fake bridge uninstaller to this
// place.
const wchar_t kBridgeUninstaller[] = L"\\bridge\\Pontara\\corvale\\UnInstallPontara.exe";

// The question text, the caption shared by the question and completion boxes, and the completion
// text; BoxText must match them exactly.
struct Texts {
  std::wstring question;
  std::wstring caption;
  std::wstring completion;
};

const Texts kEnglish = {L"Hestra Corvale 1.0.0.402Are you sure you want to remove?",
                        L"Hestra Corvale 1.0.0.402 UnInstall",
                        L"Hestra Corvale 1.0.0.402Un-installation has succeeded."};
const Texts kKorean = {L"Hestra Corvale 1.0.0.402 을(를) 제거하시겠습니까?", L"Hestra Corvale 1.0.0.402 제거",
                       L"Hestra Corvale 1.0.0.402 정상적으로 삭제되었습니다."};

// The language the uninstaller must speak in this run: the ctest entry that
// starts the tests under a Korean locale says so.
const Texts& ExpectedTexts() {
  // An unset variable, or any value other than "korean", selects the English texts.
  const char* language = std::getenv("CORVALE_EXPECT_LANGUAGE");
  return (language != NULL && std::string(language) == "korean") ? kKorean : kEnglish;
}

// --- registry, always in the 32-bit view the product's programs use -------

bool CreateKey(const std::wstring& path, const wchar_t* value_name, const std::wstring& data) {
  // KEY_WOW64_32KEY makes every helper here work in the 32-bit registry view.
  ScopedRegKey key;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, NULL, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, NULL,
                      key.Receive(), NULL) != ERROR_SUCCESS) {
    return false;
  }
  // A null value name only creates the key; an empty name (L"") sets the key's default value.
  if (value_name == NULL) return true;
  return RegSetValueExW(key.Get(), value_name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                        static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool KeyExists(const std::wstring& path) {
  ScopedRegKey key;
  return RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, key.Receive()) ==
         ERROR_SUCCESS;
}

// ForgetKeys uses this to clear keys left over from earlier runs before each test and after it.
void DeleteKey(const std::wstring& path) { RegDeleteTree(HKEY_LOCAL_MACHINE, ToNarrow(path), 32); }

// --- files ------------------------------------------------------------------

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// CREATE_ALWAYS truncates any existing file, so each InstallProduct call starts from the same
// content.
bool WriteTextFile(const std::wstring& path, const std::string& text) {
  ScopedFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL));
  if (!file.Valid()) return false;
  DWORD written = 0;
  return WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, NULL) != FALSE;
}

std::string ReadTextFile(const std::wstring& path) {
  // Sharing read and write lets the record be read while the fake bridge uninstaller may still
  // hold it for appending.
  ScopedFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                              0, NULL));
  if (!file.Valid()) return std::string();
  char buffer[4096];
  DWORD read = 0;
  // A single read of at most 4096 bytes, which is enough for the short bridge record; a missing
  // file gives "", which the tests take to mean the bridge never started.
  if (!ReadFile(file.Get(), buffer, sizeof(buffer), &read, NULL)) return std::string();
  return std::string(buffer, read);
}

void MakeDirectories(const std::wstring& path) {
  // The search starts past "C:\" so the drive root is not created; for "C:\a\b" it creates "C:\a"
  // and then, below, "C:\a\b". Folders that already exist fail quietly.
  for (size_t slash = path.find(L'\\', 3); slash != std::wstring::npos; slash = path.find(L'\\', slash + 1)) {
    CreateDirectoryW(path.substr(0, slash).c_str(), NULL);
  }
  CreateDirectoryW(path.c_str(), NULL);
}

// Clean-up between tests; read-only flags are cleared on the way.
void RemoveTree(const std::wstring& directory) {
  WIN32_FIND_DATAW entry;
  ScopedFind find(FindFirstFileW((directory + L"\\*").c_str(), &entry));
  if (find.Valid()) {
    do {
      std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring path = directory + L"\\" + name;
      // Attributes are reset before deleting so that read-only files such as read-only.dat can go
      // too.
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(find.Get(), &entry));
  }
  // Runs after the contents are gone; if a file could not be deleted, this fails quietly and the
  // folder stays.
  RemoveDirectoryW(directory.c_str());
}

// --- message boxes of the uninstaller ----------------------------------------

struct BoxSearch {
  // The uninstaller's process id, the caption to match, and the first matching window (null until
  // one is found).
  DWORD pid;
  const std::wstring* caption;
  HWND found;
};

// EnumWindows callback: it skips windows that belong to another process, that are not of the
// dialog class "#32770" used by message boxes, or that are hidden. It stops the enumeration by
// returning FALSE at the first window whose title equals the caption exactly.
BOOL CALLBACK FindBoxProc(HWND window, LPARAM param) {
  BoxSearch* search = reinterpret_cast<BoxSearch*>(param);
  wchar_t class_name[16] = {0};
  GetClassNameW(window, class_name, 15);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->pid || lstrcmpW(class_name, L"#32770") != 0 || !IsWindowVisible(window)) return TRUE;
  wchar_t title[256] = {0};
  GetWindowTextW(window, title, 255);
  if (*search->caption != title) return TRUE;
  search->found = window;
  return FALSE;
}

std::wstring BoxText(HWND box) {
  wchar_t text[512] = {0};
  // The message text is read from the dialog control with ID 0xFFFF, the same ID box_answerer
  // reads; anything past 511 characters is cut off.
  GetDlgItemTextW(box, 0xFFFF, text, 511);
  return text;
}

// Presses a button and waits for the box to go, so that the next search
// for the same caption cannot find it again.
void Press(HWND box, int button) {
  SendMessageW(GetDlgItem(box, button), BM_CLICK, 0, 0);
  // Waits at most 5 s (500 × 10 ms) for the box to be destroyed or hidden.
  for (int i = 0; i < 500 && IsWindow(box) && IsWindowVisible(box); ++i) Sleep(10);
}

std::wstring TempDirectory() {
  wchar_t path[MAX_PATH + 1] = {0};
  GetTempPathW(MAX_PATH, path);
  std::wstring text = path;
  // The trailing backslash is dropped so that the paths built from this folder do not get a
  // doubled separator.
  if (!text.empty() && text[text.size() - 1] == L'\\') text.erase(text.size() - 1);
  return text;
}

class UninstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a scratch folder named after itself, so tests never share files.
    scratch_ = TempDirectory() + L"\\corvale-uninstaller\\" +
               ToWide(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A name outside the ANSI code page: the directory must be handled as
    // UTF-16 all the way.
    install_ = scratch_ + L"\\Hestra 코르베일";
    record_ = scratch_ + L"\\bridge-record.txt";
    // Removes whatever an earlier, interrupted run left behind before the folder is recreated.
    RemoveTree(scratch_);
    MakeDirectories(scratch_);
    ForgetKeys();
    // The uninstaller inherits these variables and passes them on to the fake bridge uninstaller
    // it starts; SlowBridgeUninstallerDoesNotHoldRemoval overrides the sleep before starting.
    SetEnvironmentVariableW(L"CORVALE_FAKE_BRIDGE_RECORD", record_.c_str());
    SetEnvironmentVariableW(L"CORVALE_FAKE_BRIDGE_SLEEP_MS", L"0");
  }

  void TearDown() override {
    // An uninstaller still running after a failed assertion (waiting on a box, for instance) is
    // killed, so it cannot hold files or keys for the next test.
    if (process_.Valid() && WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_.Get(), 1);
    }
    // The slow-bridge test leaves the fake running for a minute, so it is stopped here before its
    // folder is removed.
    StopBridgeUninstaller();
    ForgetKeys();
    RemoveTree(scratch_);
  }

  void ForgetKeys() {
    // The neighbours are cleared too, so that their survival checks in each test see only keys
    // that test created.
    for (const wchar_t* key : {kProgramListKey, kProductKey, kBridgeKey, kOtherBridgeKey, kOtherProductKey}) {
      DeleteKey(key);
    }
  }

  // The files and keys an installation leaves, nested a few levels deep,
  // with a read-only file among them.
  std::vector<std::wstring> InstalledFiles() const {
    // One file is read-only and one sits five folders deep, so removal has to deal with both.
    return {install_ + L"\\Corvale.dll",
            install_ + L"\\CorvaleAdm.exe",
            install_ + L"\\images\\logo.bmp",
            install_ + L"\\modules\\site\\read-only.dat",
            install_ + L"\\bridge\\Pontara\\corvale\\lib\\deep\\deeper\\plugin.dat"};
  }
  std::vector<std::wstring> InstalledDirectories() const {
    // "images\empty" holds no files, so the folders are made from this list rather than derived
    // from InstalledFiles.
    return {install_,
            install_ + L"\\images",
            install_ + L"\\images\\empty",
            install_ + L"\\modules",
            install_ + L"\\modules\\site",
            install_ + L"\\bridge",
            install_ + L"\\bridge\\Pontara",
            install_ + L"\\bridge\\Pontara\\corvale",
            install_ + L"\\bridge\\Pontara\\corvale\\lib",
            install_ + L"\\bridge\\Pontara\\corvale\\lib\\deep",
            install_ + L"\\bridge\\Pontara\\corvale\\lib\\deep\\deeper"};
  }
  std::vector<std::wstring> ProductKeys() const {
    return {kProgramListKey,
            kProgramListKey + std::wstring(L"\\Nested\\Deeper"),
            kProductKey,
            kInstallKey,
            kProductKey + std::wstring(L"\\{0F1E2D3C-site}\\serials\\2024"),
            kProductKey + std::wstring(L"\\a\\b\\c\\d"),
            kBridgeKey,
            kBridgeKey + std::wstring(L"\\modules\\x\\y")};
  }

  // A failed ASSERT in this helper returns only from the helper, so callers keep running
  // afterwards; the later checks then report the damage.
  void InstallProduct(bool with_bridge_uninstaller) {
    for (const std::wstring& directory : InstalledDirectories()) MakeDirectories(directory);
    for (const std::wstring& file : InstalledFiles()) ASSERT_TRUE(WriteTextFile(file, "installed")) << ToNarrow(file);
    // The read-only flag is set after the content has been written, because a read-only file could
    // not be opened for writing again on a later call.
    ASSERT_TRUE(SetFileAttributesW((install_ + L"\\modules\\site\\read-only.dat").c_str(), FILE_ATTRIBUTE_READONLY));
    if (with_bridge_uninstaller) {
      std::wstring fake = ToWide(test_support::BinaryDirectory()) + L"\\fake_bridge_uninstaller.exe";
      // FALSE lets the copy overwrite a fake left there by an earlier iteration of a loop.
      ASSERT_TRUE(CopyFileW(fake.c_str(), (install_ + kBridgeUninstaller).c_str(), FALSE));
    }
    // Every key gets a "Marker" value so that none of them is empty.
    for (const std::wstring& key : ProductKeys()) ASSERT_TRUE(CreateKey(key, L"Marker", L"1")) << ToNarrow(key);
    // Written after the loop, which created kInstallKey with only its Marker value.
    ASSERT_TRUE(CreateKey(kInstallKey, L"", install_));
    ASSERT_TRUE(CreateKey(kOtherBridgeKey, L"", L"C:\\elsewhere"));
    ASSERT_TRUE(CreateKey(kOtherProductKey, L"", L"kept"));
  }

  // Starts the uninstaller with `arguments` after its quoted path.
  void Start(const std::wstring& arguments, const std::wstring& current_directory = std::wstring()) {
    std::wstring program = ToWide(test_support::BinaryDirectory()) + L"\\UnInstallCorvale.exe";
    // The arguments follow the closing quote directly, so callers pass L" /s" with its leading
    // space, or L"" for no arguments.
    std::wstring command_line = L"\"" + program + L"\"" + arguments;
    // CreateProcessW may write into the command-line buffer, so it gets a writable copy that ends
    // with a NUL.
    std::vector<wchar_t> buffer(command_line.begin(), command_line.end());
    buffer.push_back(L'\0');
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info;
    ASSERT_TRUE(CreateProcessW(program.c_str(), buffer.data(), NULL, NULL, FALSE, 0, NULL,
                               current_directory.empty() ? NULL : current_directory.c_str(), &startup, &info))
        << GetLastError();
    // Only the process handle is kept, in process_ for waits and for TearDown; pid_ serves the
    // window search.
    CloseHandle(info.hThread);
    process_.Reset(info.hProcess);
    pid_ = info.dwProcessId;
  }

  // The exit code, or -1 when the uninstaller has not ended in a minute
  // (a box nobody answers, for instance).
  int WaitForExit() {
    // A timeout gives -1, which no ASSERT_EQ(0, ...) accepts.
    if (WaitForSingleObject(process_.Get(), 60000) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process_.Get(), &code);
    return static_cast<int>(code);
  }

  // A box of the uninstaller with the caption, or null when none came up
  // in 30 s or the uninstaller ended first.
  HWND WaitForBox(const std::wstring& caption) {
    // 600 rounds of up to 50 ms each give about 30 s. A box that is found wins over an exit, and
    // an exit ends the wait early with null.
    for (int i = 0; i < 600; ++i) {
      BoxSearch search = {pid_, &caption, NULL};
      EnumWindows(FindBoxProc, reinterpret_cast<LPARAM>(&search));
      if (search.found != NULL) return search.found;
      if (WaitForSingleObject(process_.Get(), 50) == WAIT_OBJECT_0) return NULL;
    }
    return NULL;
  }

  // The fake bridge uninstaller's record: "started <pid> <hidden|shown>"
  // and, once it is done, "ended".
  std::string BridgeRecord() const { return ReadTextFile(record_); }

  DWORD BridgePid() const {
    std::string record = BridgeRecord();
    // The record must begin with "started "; an empty or different record gives 0.
    return record.compare(0, 8, "started ") == 0 ? static_cast<DWORD>(std::atol(record.c_str() + 8)) : 0;
  }

  void StopBridgeUninstaller() {
    DWORD pid = BridgePid();
    if (pid == 0) return;
    ScopedHandleObject bridge(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
    if (!bridge.Valid()) return;
    // Terminates the fake only if it is still running, then waits up to 10 s so it no longer holds
    // its files when RemoveTree runs.
    if (WaitForSingleObject(bridge.Get(), 0) == WAIT_TIMEOUT) TerminateProcess(bridge.Get(), 1);
    WaitForSingleObject(bridge.Get(), 10000);
  }

  void ExpectNothingRemoved() {
    for (const std::wstring& directory : InstalledDirectories()) EXPECT_TRUE(Exists(directory)) << ToNarrow(directory);
    for (const std::wstring& file : InstalledFiles()) EXPECT_TRUE(Exists(file)) << ToNarrow(file);
    for (const std::wstring& key : ProductKeys()) EXPECT_TRUE(KeyExists(key)) << ToNarrow(key);
  }

  void ExpectKeysRemoved() {
    for (const std::wstring& key : ProductKeys()) EXPECT_FALSE(KeyExists(key)) << ToNarrow(key);
    EXPECT_TRUE(KeyExists(kOtherBridgeKey));
    EXPECT_TRUE(KeyExists(kOtherProductKey));
    // The parent of kBridgeKey must survive the removal of its "corvale" child.
    EXPECT_TRUE(KeyExists(L"Software\\Tovarel\\Pontara"));
  }

  void ExpectEverythingRemoved() {
    EXPECT_FALSE(Exists(install_));
    // The install directory's parent must stay, so removal does not climb above the directory it
    // was given.
    EXPECT_TRUE(Exists(scratch_));
    ExpectKeysRemoved();
  }

  std::wstring scratch_;
  std::wstring install_;
  std::wstring record_;
  ScopedHandleObject process_;
  DWORD pid_ = 0;
};

TEST_F(UninstallerTest, SilentSwitchesRemoveWithoutAnyBox) {
  // Whole command line, case-folded and trimmed; a box would keep the
  // uninstaller from ending.
  const wchar_t* const kSilent[] = {L"   /SILENCE   ", L" /s"};
  // Each switch reinstalls into the same fixture; deleting the record at the end of each iteration
  // makes the second one start from an empty record.
  for (const wchar_t* arguments : kSilent) {
    SCOPED_TRACE(ToNarrow(arguments));
    InstallProduct(true);
    Start(arguments);
    ASSERT_EQ(0, WaitForExit());
    ExpectEverythingRemoved();
    // The pid is read back from the same record, so this checks the format, that the bridge was
    // started hidden, and that it wrote "ended".
    EXPECT_EQ("started " + std::to_string(BridgePid()) + " hidden\nended\n", BridgeRecord());
    DeleteFileW(record_.c_str());
  }
}

TEST_F(UninstallerTest, OtherCommandLinesAskAndNoRemovesNothing) {
  // Neither line is silent by the rules test (trailing text after "/s", and nothing at all), so
  // both must ask.
  const wchar_t* const kAsking[] = {L" /s x", L""};
  for (const wchar_t* arguments : kAsking) {
    SCOPED_TRACE(ToNarrow(arguments));
    InstallProduct(true);
    Start(arguments);
    HWND question = WaitForBox(ExpectedTexts().caption);
    ASSERT_TRUE(question != NULL);
    EXPECT_TRUE(ExpectedTexts().question == BoxText(question));
    ASSERT_TRUE(GetDlgItem(question, IDYES) != NULL);
    ASSERT_TRUE(GetDlgItem(question, IDNO) != NULL);
    // After No the uninstaller must remove nothing and start no bridge uninstaller.
    Press(question, IDNO);
    // No further box: the uninstaller ends on its own.
    ASSERT_EQ(0, WaitForExit());
    ExpectNothingRemoved();
    // An empty record means the fake bridge uninstaller never started.
    EXPECT_EQ("", BridgeRecord());
  }
}

// Registered a second time under a Korean locale (see uninstall/CMakeLists.txt).
TEST_F(UninstallerTest, YesRemovesEverythingAndReportsCompletion) {
  InstallProduct(true);
  Start(L"");
  HWND question = WaitForBox(ExpectedTexts().caption);
  ASSERT_TRUE(question != NULL);
  EXPECT_TRUE(ExpectedTexts().question == BoxText(question)) << ToNarrow(BoxText(question));
  Press(question, IDYES);

  HWND completion = WaitForBox(ExpectedTexts().caption);
  ASSERT_TRUE(completion != NULL);
  EXPECT_TRUE(ExpectedTexts().completion == BoxText(completion)) << ToNarrow(BoxText(completion));
  EXPECT_TRUE(GetDlgItem(completion, IDOK) != NULL);
  // The completion box offers OK only.
  EXPECT_TRUE(GetDlgItem(completion, IDNO) == NULL);
  // Removal is over before the completion box shows.
  ExpectEverythingRemoved();
  Press(completion, IDOK);
  ASSERT_EQ(0, WaitForExit());
  EXPECT_EQ("started " + std::to_string(BridgePid()) + " hidden\nended\n", BridgeRecord());
}

TEST_F(UninstallerTest, WithoutBridgeUninstallerNothingIsRemovedButCompletionShows) {
  InstallProduct(false);
  Start(L"");
  HWND question = WaitForBox(ExpectedTexts().caption);
  ASSERT_TRUE(question != NULL);
  Press(question, IDYES);
  HWND completion = WaitForBox(ExpectedTexts().caption);
  ASSERT_TRUE(completion != NULL);
  EXPECT_TRUE(ExpectedTexts().completion == BoxText(completion));
  Press(completion, IDOK);
  ASSERT_EQ(0, WaitForExit());
  // Yes alone is not enough: without a bridge uninstaller in place, the files and keys stay, yet
  // the completion box still shows.
  ExpectNothingRemoved();
}

TEST_F(UninstallerTest, SlowBridgeUninstallerDoesNotHoldRemoval) {
  // Far longer than the uninstaller waits for it.
  SetEnvironmentVariableW(L"CORVALE_FAKE_BRIDGE_SLEEP_MS", L"60000");
  InstallProduct(true);
  // The silent switch is used so that no box has to be answered while the bridge sleeps.
  Start(L" /s");
  ASSERT_EQ(0, WaitForExit());

  DWORD bridge_pid = BridgePid();
  // A nonzero pid shows the bridge was started before the uninstaller ended.
  ASSERT_NE(0u, bridge_pid);
  ScopedHandleObject bridge(OpenProcess(SYNCHRONIZE, FALSE, bridge_pid));
  ASSERT_TRUE(bridge.Valid());
  // The bridge still runs after the uninstaller has exited, so the uninstaller did not wait for it
  // to finish.
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(bridge.Get(), 0))
      << "the bridge uninstaller is still running";

  ExpectKeysRemoved();
  // Only the running program's own file (and so its folders) may be left.
  std::wstring running = install_ + kBridgeUninstaller;
  for (const std::wstring& file : InstalledFiles()) EXPECT_FALSE(Exists(file)) << ToNarrow(file);
  for (const std::wstring& directory : InstalledDirectories()) {
    // Folders on the running file's path are skipped, install_ itself included: install_\bridge is
    // a prefix of the running path and may stay, while install_\images is not and must be gone.
    if (running.compare(0, directory.size() + 1, directory + L"\\") == 0) continue;
    EXPECT_FALSE(Exists(directory)) << ToNarrow(directory);
  }
}

TEST_F(UninstallerTest, OpenFileKeepsOnlyItsFolders) {
  InstallProduct(true);
  std::wstring locked = install_ + L"\\bridge\\Pontara\\corvale\\lib\\deep\\deeper\\plugin.dat";
  // Share mode 0 keeps the file open exclusively, so the uninstaller cannot delete it.
  ScopedFile held(CreateFileW(locked.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL));
  ASSERT_TRUE(held.Valid());
  Start(L" /s");
  ASSERT_EQ(0, WaitForExit());
  // The handle is closed only after the uninstaller has exited, and so before TearDown removes the
  // tree.
  held.Reset();

  // Only the locked file may still exist; every other installed file must be gone.
  for (const std::wstring& file : InstalledFiles()) EXPECT_EQ(file == locked, Exists(file)) << ToNarrow(file);
  for (const std::wstring& directory : InstalledDirectories()) {
    // A folder must remain exactly when it lies on the locked file's path.
    bool holds_locked = locked.compare(0, directory.size() + 1, directory + L"\\") == 0;
    EXPECT_EQ(holds_locked, Exists(directory)) << ToNarrow(directory);
  }
  // The bridge uninstaller lies in a folder that remains because it is on the locked file's path,
  // yet the file itself must be gone.
  EXPECT_FALSE(Exists(install_ + kBridgeUninstaller));
  ExpectKeysRemoved();
}

TEST_F(UninstallerTest, InstallDirectoryThatNamesNoFolderOfOursStays) {
  // Each value, taken as it stands, would reach the scratch folder (which
  // holds a bridge uninstaller of its own) and wipe it.
  std::wstring fake = ToWide(test_support::BinaryDirectory()) + L"\\fake_bridge_uninstaller.exe";
  MakeDirectories(scratch_ + L"\\work\\bridge\\Pontara\\corvale");
  ASSERT_TRUE(CopyFileW(fake.c_str(), (scratch_ + L"\\work" + kBridgeUninstaller).c_str(), FALSE));
  MakeDirectories(scratch_ + L"\\work\\sub");
  // The first two values are relative and resolve against scratch_, which Start passes as the
  // current directory; the third climbs back up out of "sub" with "..".
  const std::wstring kValues[] = {L"work", L".\\work", scratch_ + L"\\work\\sub\\.."};
  for (const std::wstring& value : kValues) {
    SCOPED_TRACE(ToNarrow(value));
    // Rewritten each round so that every value meets the same keys, whatever an earlier round did
    // to them.
    ASSERT_TRUE(CreateKey(kInstallKey, L"", value));
    ASSERT_TRUE(CreateKey(kBridgeKey, L"Marker", L"1"));
    Start(L" /s", scratch_);
    ASSERT_EQ(0, WaitForExit());
    EXPECT_TRUE(Exists(scratch_ + L"\\work" + kBridgeUninstaller));
    EXPECT_TRUE(KeyExists(kInstallKey));
    EXPECT_TRUE(KeyExists(kBridgeKey));
    // The scratch folder's own bridge uninstaller must never have run.
    EXPECT_EQ("", BridgeRecord());
  }
}

TEST(UninstallerProgram, ManifestAsksForAdministratorRights) {
  std::wstring program = ToWide(test_support::BinaryDirectory()) + L"\\UnInstallCorvale.exe";
  // LOAD_LIBRARY_AS_DATAFILE maps the file for reading its resources without running any of its
  // code.
  ScopedLibrary module(LoadLibraryExW(program.c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE));
  ASSERT_TRUE(module.Valid());
  // Resource type 24 is RT_MANIFEST, and ID 1 is the manifest Windows reads for an executable.
  HRSRC resource = FindResourceW(module.Get(), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_TRUE(resource != NULL);
  HGLOBAL data = LoadResource(module.Get(), resource);
  ASSERT_TRUE(data != NULL);
  // The resource is not NUL-terminated, so its length comes from SizeofResource.
  std::string manifest(static_cast<const char*>(LockResource(data)), SizeofResource(module.Get(), resource));
  // A plain substring search: the attribute must appear exactly as written here, with the same
  // quoting and spacing.
  EXPECT_NE(std::string::npos, manifest.find("<requestedExecutionLevel level=\"requireAdministrator\""));
  // Windows 10 and 11 report their own version only to programs that list it.
  EXPECT_NE(std::string::npos, manifest.find("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"));
}

}  // namespace
}  // namespace corvale
