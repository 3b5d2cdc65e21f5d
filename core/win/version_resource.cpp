#include "core/win/version_resource.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "core/win/local_file.h"
#include "core/win/wide_text.h"

namespace corvale {

const char kProductVersionItem[] = "ProductVersion";
const char kFileVersionItem[] = "FileVersion";
const char kMimeTypeItem[] = "MimeType";

namespace {

std::string StringTablePrefix(const void* block) {
  char prefix[64];
  void* translation = NULL;
  UINT bytes = 0;
  if (VerQueryValueW(block, L"\\VarFileInfo\\Translation", &translation, &bytes) && translation != NULL &&
      bytes == 4) {
    const WORD* pair = static_cast<const WORD*>(translation);
    std::snprintf(prefix, sizeof(prefix), "\\StringFileInfo\\%02X%02X%02X%02X\\", HIBYTE(pair[0]),
                  LOBYTE(pair[0]), HIBYTE(pair[1]), LOBYTE(pair[1]));
  } else {
    std::snprintf(prefix, sizeof(prefix), "\\StringFileInfo\\%04X04B0\\",
                  static_cast<unsigned>(GetUserDefaultLangID()));
  }
  return prefix;
}

}  // namespace

std::string ReadVersionResource(const std::string& path, const std::string& item) {
  if (item != kProductVersionItem && item != kFileVersionItem && item != kMimeTypeItem) return std::string();
  if (!IsLocalFilePath(path)) return std::string();
  std::wstring wide_path = ToWide(path);
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(wide_path.c_str(), &ignored);
  if (size == 0) return std::string();
  std::vector<BYTE> block(size, 0);
  if (!GetFileVersionInfoW(wide_path.c_str(), 0, size, &block[0])) return std::string();

  std::wstring query = ToWide(StringTablePrefix(&block[0]) + item);
  void* text = NULL;
  UINT units = 0;
  if (!VerQueryValueW(&block[0], query.c_str(), &text, &units) || text == NULL || units == 0) {
    return std::string();
  }
  return ToNarrow(static_cast<const wchar_t*>(text), units);
}

}  // namespace corvale
