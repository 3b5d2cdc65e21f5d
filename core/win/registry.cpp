/*
 * Wraps registry reads, writes and deletes for a chosen 32-bit, 64-bit or default view. Every read
 * goes through the thread's LookupSession when there is one. Answers are stored as text under a
 * question naming the kind, root, view, key and value, and subkey lists go in a separate map.
 * Every write or delete first calls ForgetRegistryAnswers, so later reads in the session are asked
 * again.
 */
#include "core/win/registry.h"

#include <cstdlib>

#include "core/win/lookup_session.h"
#include "core/win/scoped_handles.h"
#include "core/win/wide_text.h"

namespace corvale {

namespace {

// Value data is read into a fixed buffer of 260 UTF-16 units; longer data
// counts as absent.
const DWORD kValueBufferBytes = 520;
const DWORD kKeyNameUnits = 260;

bool ValueExistsUncached(HKEY root, const std::string& key, const std::string& value_name, RegistryView view);
std::string ReadStringUncached(HKEY root, const std::string& key, const std::string& value_name,
                               RegistryView view);
int ReadDwordUncached(HKEY root, const std::string& key, const std::string& value_name, RegistryView view);
std::vector<std::string> EnumSubkeysUncached(HKEY root, const std::string& key, RegistryView view);

// Names one registry question for the thread's LookupSession: its kind, the
// root, the view, the key and the value name (case as written: a different
// spelling is only asked again).
std::string Question(char kind, HKEY root, const std::string& key, const std::string& value_name,
                     RegistryView view) {
  // The root handle's number tells the roots apart; for example kind 'S', view 64, key "A" and
  // value "B" give "S<root>|64|A", a newline, then "B".
  return std::string(1, kind) + std::to_string(reinterpret_cast<uintptr_t>(root)) + "|" +
         std::to_string(view) + "|" + key + "\n" + value_name;
}

// The answer kept in the thread's session, or `ask`'s answer (kept there
// when there is a session).
template <typename Ask>
std::string Remembered(char kind, HKEY root, const std::string& key, const std::string& value_name,
                       RegistryView view, Ask ask) {
  LookupSession* session = LookupSession::Current();
  // Without a session each call asks the registry again. With one, the first answer, empty
  // included, is kept until the session forgets.
  if (session == nullptr) return ask();
  const std::string question = Question(kind, root, key, value_name, view);
  auto kept = session->registry_texts.find(question);
  if (kept != session->registry_texts.end()) return kept->second;
  std::string answer = ask();
  session->registry_texts[question] = answer;
  return answer;
}

void ForgetRegistryAnswers() {
  LookupSession* session = LookupSession::Current();
  if (session != nullptr) session->ForgetRegistry();
}

REGSAM ViewBits(RegistryView view) {
  // Any view other than 32 or 64 adds no flag, so the process's own view is used.
  if (view == 32) return KEY_WOW64_32KEY;
  if (view == 64) return KEY_WOW64_64KEY;
  return 0;
}

LONG OpenKey(HKEY root, const std::string& key, REGSAM mask, ScopedRegKey* out) {
  // The API's return code is passed back unchanged, and the opened handle goes to out.
  return RegOpenKeyExW(root, ToWide(key).c_str(), 0, mask, out->Receive());
}

typedef LONG(WINAPI* RegDeleteKeyExWFn)(HKEY, LPCWSTR, REGSAM, DWORD);

// RegDeleteKeyExW is missing on 32-bit Windows XP; there the plain delete
// is the only (and the process's own) view.
LONG DeleteKeyInView(HKEY parent, const std::wstring& name, RegistryView view) {
  // Looked up once per process, on the first delete.
  static RegDeleteKeyExWFn delete_ex = reinterpret_cast<RegDeleteKeyExWFn>(
      GetProcAddress(GetModuleHandleW(L"AdvAPI32.dll"), "RegDeleteKeyExW"));
  // The view bits go in the samDesired argument, so the key is deleted from the requested view.
  if (delete_ex != NULL) return delete_ex(parent, name.c_str(), DeleteMask(view), 0);
  return RegDeleteKeyW(parent, name.c_str());
}

// Deletes `name` below `parent` with all its children. A child that cannot
// be deleted ends the loop so that it is not retried forever.
bool DeleteTreeBelow(HKEY parent, const std::wstring& name, RegistryView view) {
  {
    ScopedRegKey key;
    // The key is opened in the same view with full access so that its children can be listed and
    // deleted.
    if (RegOpenKeyExW(parent, name.c_str(), 0, DeleteMask(view), key.Receive()) != ERROR_SUCCESS) {
      return false;
    }
    for (;;) {
      wchar_t child[kKeyNameUnits + 1] = {0};
      DWORD units = kKeyNameUnits;
      // Index 0 is asked every time because each deleted child shifts the rest down; the loop ends
      // when no child is left or one cannot be enumerated.
      if (RegEnumKeyExW(key.Get(), 0, child, &units, NULL, NULL, NULL, NULL) != ERROR_SUCCESS) break;
      if (!DeleteTreeBelow(key.Get(), std::wstring(child, units), view)) break;
    }
  }
  // The inner scope has already closed the key's handle before the key itself is deleted.
  return DeleteKeyInView(parent, name, view) == ERROR_SUCCESS;
}

}  // namespace

REGSAM ReadMask(RegistryView view) { return KEY_READ | ViewBits(view); }
REGSAM DeleteMask(RegistryView view) { return KEY_ALL_ACCESS | ViewBits(view); }
REGSAM WriteMask(RegistryView view) { return KEY_READ | KEY_WRITE | ViewBits(view); }

bool RegKeyExists(HKEY root, const std::string& key, RegistryView view, bool recreate) {
  // Existence is stored as "1" or as empty text, the same way as value existence.
  bool exists = Remembered('K', root, key, std::string(), view, [&]() {
    ScopedRegKey handle;
    return std::string(OpenKey(root, key, ReadMask(view), &handle) == ERROR_SUCCESS ? "1" : "");
  }) == "1";
  // With recreate, the cached answers are dropped, the key and its subtree are deleted when
  // present, and the key is created again empty; the result is whether creation succeeded.
  if (!recreate) return exists;
  ForgetRegistryAnswers();
  if (exists) RegDeleteTree(root, key, view);
  // Created in the same view it was deleted from.
  ScopedRegKey created;
  return RegCreateKeyExW(root, ToWide(key).c_str(), 0, NULL, 0, WriteMask(view), NULL, created.Receive(),
                         NULL) == ERROR_SUCCESS;
}

bool RegValueExists(HKEY root, const std::string& key, const std::string& value_name, RegistryView view) {
  return Remembered('V', root, key, value_name, view, [&]() {
           return std::string(ValueExistsUncached(root, key, value_name, view) ? "1" : "");
         }) == "1";
}

std::string RegReadString(HKEY root, const std::string& key, const std::string& value_name,
                          RegistryView view) {
  return Remembered('S', root, key, value_name, view,
                    [&]() { return ReadStringUncached(root, key, value_name, view); });
}

int RegReadDword(HKEY root, const std::string& key, const std::string& value_name, RegistryView view) {
  // DWORDs are kept as decimal text; a failed read stores -1 and comes back as -1.
  return std::atoi(Remembered('D', root, key, value_name, view, [&]() {
                     return std::to_string(ReadDwordUncached(root, key, value_name, view));
                   }).c_str());
}

std::vector<std::string> RegEnumSubkeys(HKEY root, const std::string& key, RegistryView view) {
  LookupSession* session = LookupSession::Current();
  // Subkey lists have their own map, keyed the same way with kind 'E'.
  if (session == nullptr) return EnumSubkeysUncached(root, key, view);
  const std::string question = Question('E', root, key, std::string(), view);
  auto kept = session->registry_subkeys.find(question);
  if (kept != session->registry_subkeys.end()) return kept->second;
  std::vector<std::string> names = EnumSubkeysUncached(root, key, view);
  session->registry_subkeys[question] = names;
  return names;
}

namespace {

bool ValueExistsUncached(HKEY root, const std::string& key, const std::string& value_name, RegistryView view) {
  ScopedRegKey handle;
  if (OpenKey(root, key, ReadMask(view), &handle) != ERROR_SUCCESS) return false;
  // Only the query's success counts; the value's type and data are not looked at.
  BYTE data[kValueBufferBytes] = {0};
  DWORD size = sizeof(data);
  return RegQueryValueExW(handle.Get(), ToWide(value_name).c_str(), NULL, NULL, data, &size) ==
         ERROR_SUCCESS;
}

std::string ReadStringUncached(HKEY root, const std::string& key, const std::string& value_name,
                               RegistryView view) {
  ScopedRegKey handle;
  if (OpenKey(root, key, ReadMask(view), &handle) != ERROR_SUCCESS) return std::string();
  // Two extra units keep the text terminated even when the data fills the buffer.
  wchar_t data[kValueBufferBytes / sizeof(wchar_t) + 2] = {0};
  DWORD size = kValueBufferBytes;
  if (RegQueryValueExW(handle.Get(), ToWide(value_name).c_str(), NULL, NULL, reinterpret_cast<BYTE*>(data),
                       &size) != ERROR_SUCCESS) {
    return std::string();
  }
  return ToNarrow(data, kValueBufferBytes / sizeof(wchar_t));
}

int ReadDwordUncached(HKEY root, const std::string& key, const std::string& value_name, RegistryView view) {
  ScopedRegKey handle;
  if (OpenKey(root, key, ReadMask(view), &handle) != ERROR_SUCCESS) return -1;
  DWORD number = 0;
  DWORD size = sizeof(number);
  // The value's type is not checked; data longer than four bytes fails the query and gives -1.
  if (RegQueryValueExW(handle.Get(), ToWide(value_name).c_str(), NULL, NULL, reinterpret_cast<BYTE*>(&number),
                       &size) != ERROR_SUCCESS) {
    return -1;
  }
  return static_cast<int>(number);
}

std::vector<std::string> EnumSubkeysUncached(HKEY root, const std::string& key, RegistryView view) {
  std::vector<std::string> names;
  ScopedRegKey handle;
  if (OpenKey(root, key, ReadMask(view), &handle) != ERROR_SUCCESS) return names;
  for (DWORD index = 0;; ++index) {
    wchar_t name[kKeyNameUnits + 1] = {0};
    DWORD units = kKeyNameUnits;
    LONG rc = RegEnumKeyExW(handle.Get(), index, name, &units, NULL, NULL, NULL, NULL);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) break;  // a name that does not fit, or a failing key: stop, never spin
    // units comes back as the name's length without the terminator.
    names.push_back(ToNarrow(std::wstring(name, units)));
  }
  return names;
}

}  // namespace

bool RegDeleteTree(HKEY root, const std::string& key, RegistryView view) {
  ForgetRegistryAnswers();
  // The cached answers are dropped before the delete, whether or not it succeeds.
  return DeleteTreeBelow(root, ToWide(key), view);
}

int RegWriteString(HKEY root, const std::string& key, const std::string& value_name,
                   const std::string& text, RegistryView view) {
  ForgetRegistryAnswers();
  ScopedRegKey handle;
  std::wstring wide_key = ToWide(key);
  // Create also opens an existing key; the plain open is only tried when create fails. Returns 1
  // when neither gives a handle, 2 when setting the value fails and 0 on success.
  if (RegCreateKeyExW(root, wide_key.c_str(), 0, NULL, 0, WriteMask(view), NULL, handle.Receive(), NULL) !=
          ERROR_SUCCESS &&
      RegOpenKeyExW(root, wide_key.c_str(), 0, WriteMask(view), handle.Receive()) != ERROR_SUCCESS) {
    return 1;
  }
  std::wstring data = ToWide(text);
  // The byte count covers the characters without a terminating null; for example "ab" is 4 bytes.
  DWORD bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
  if (RegSetValueExW(handle.Get(), ToWide(value_name).c_str(), 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(data.c_str()), bytes) != ERROR_SUCCESS) {
    return 2;
  }
  return 0;
}

int RegWriteDword(const std::string& key, const std::string& value_name, DWORD number, RegistryView view) {
  ForgetRegistryAnswers();
  ScopedRegKey handle;
  std::wstring wide_key = ToWide(key);
  // Unlike RegWriteString, the root is fixed to HKEY_LOCAL_MACHINE; the return codes mean the
  // same.
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, wide_key.c_str(), 0, NULL, 0, WriteMask(view), NULL,
                      handle.Receive(), NULL) != ERROR_SUCCESS &&
      RegOpenKeyExW(HKEY_LOCAL_MACHINE, wide_key.c_str(), 0, WriteMask(view), handle.Receive()) !=
          ERROR_SUCCESS) {
    return 1;
  }
  if (RegSetValueExW(handle.Get(), ToWide(value_name).c_str(), 0, REG_DWORD,
                     reinterpret_cast<const BYTE*>(&number), sizeof(number)) != ERROR_SUCCESS) {
    return 2;
  }
  return 0;
}

bool RegDeleteValue(const std::string& key, const std::string& value_name, RegistryView view) {
  ForgetRegistryAnswers();
  ScopedRegKey handle;
  // Also only under HKEY_LOCAL_MACHINE; false when the key cannot be opened with full access or
  // the value is not deleted.
  if (OpenKey(HKEY_LOCAL_MACHINE, key, DeleteMask(view), &handle) != ERROR_SUCCESS) return false;
  return RegDeleteValueW(handle.Get(), ToWide(value_name).c_str()) == ERROR_SUCCESS;
}

}  // namespace corvale
