#!/usr/bin/env bash
# The deliverables must load on Windows XP: no import of a function that
# XP lacks (such functions are looked up at run time), and no import of a
# runtime DLL that is not part of Windows.
source "$(dirname "$0")/lib.sh"

newer_than_xp='^(GetTickCount64|InitializeSRWLock|AcquireSRWLock.*|ReleaseSRWLock.*|TryAcquireSRWLock.*|InitializeConditionVariable|SleepConditionVariable.*|WakeAllConditionVariable|WakeConditionVariable|InitOnce.*|InitializeCriticalSectionEx|Fls(Alloc|Free|GetValue|SetValue)|CreateEventExW|CreateMutexExW|CreateSemaphoreExW|GetSystemTimePreciseAsFileTime|GetProductInfo|QueryFullProcessImageName[AW]|GetFinalPathNameByHandle[AW]|CreateSymbolicLink[AW]|GetLocaleInfoEx|LCIDToLocaleName|LocaleNameToLCID|GetUserDefaultLocaleName|CompareStringEx|GetErrorMode|SetThreadErrorMode|RegDeleteKeyEx[AW]|RegDeleteTree[AW]|RegGetValue[AW]|RegSetKeyValue[AW]|RegCopyTree[AW]|IsWow64Process2|K32.*|TaskDialog.*|SHGetKnownFolderPath|inet_pton|inet_ntop|InetPton[AW]|InetNtop[AW]|CancelIoEx|GetTickCount64|SetFileInformationByHandle|GetFileInformationByHandleEx|Wow64DisableWow64FsRedirection|Wow64RevertWow64FsRedirection|Wow64EnableWow64FsRedirection)$'
system_dlls='^(kernel32|user32|gdi32|gdiplus|advapi32|shell32|shlwapi|ole32|oleaut32|uuid|comctl32|comdlg32|version|wininet|psapi|netapi32|ws2_32|wsock32|msvcrt|setupapi|crypt32|urlmon|advpack|cabinet|imm32|winmm|ntdll|secur32|iphlpapi|rpcrt4|msimg32)\.dll$'

checked=0
for binary in "$CORVALE_BIN"/*.dll "$CORVALE_BIN"/*.exe; do
  [ -f "$binary" ] || continue
  name=$(basename "$binary")
  dump=$(i686-w64-mingw32-objdump -p "$binary")
  dlls=$(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
  functions=$(printf '%s\n' "$dump" | awk '/^[[:space:]]*DLL Name:/{inside=1; next} inside && /^[[:space:]]+[0-9a-f]+[[:space:]]+[0-9]+[[:space:]]+[A-Za-z_]/{print $3}')
  bad_dlls=$(printf '%s\n' "$dlls" | grep -v -E "$system_dlls" || true)
  bad_functions=$(printf '%s\n' "$functions" | grep -E "$newer_than_xp" || true)
  if [ -n "$bad_dlls" ] || [ -n "$bad_functions" ]; then
    echo "FAILED: $name imports $bad_dlls $bad_functions"
    failures=$((failures + 1))
  fi
  checked=$((checked + 1))
done

# The scan must have seen the deliverables and must recognise a bad import.
for required in Corvale.dll PontaraClient.dll; do
  [ -f "$CORVALE_BIN/$required" ] || { echo "FAILED: $required missing"; failures=$((failures + 1)); }
done
probe=$(i686-w64-mingw32-objdump -p "$CORVALE_BIN/Corvale.dll" | awk '/^[[:space:]]*DLL Name:/{inside=1; next} inside && /^[[:space:]]+[0-9a-f]+[[:space:]]+[0-9]+[[:space:]]+[A-Za-z_]/{print $3}' | grep -c -E '^(GetModuleHandleW|LoadLibraryA)$' || true)
expect_same "import listing is read" "2" "$probe"
echo "checked $checked binaries"
finish
