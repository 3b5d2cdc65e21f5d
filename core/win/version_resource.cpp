#include "core/win/version_resource.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/win/local_file.h"
#include "core/win/lookup_session.h"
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

// A version resource states its length in 16 bits, so it never exceeds this.
const DWORD kLargestVersionBlock = 0x10000;

// The file's version block as GetFileVersionInfoSizeW and
// GetFileVersionInfoW give it; empty when it has none.
std::vector<BYTE> ReadVersionBlockSized(const std::wstring& wide_path) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(wide_path.c_str(), &ignored);
  if (size == 0) return std::vector<BYTE>();
  std::vector<BYTE> block(size, 0);
  if (!GetFileVersionInfoW(wide_path.c_str(), 0, size, &block[0])) return std::vector<BYTE>();
  return block;
}

// The same block from one GetFileVersionInfoW into room for the largest
// block: the size query loads the file once more, and under Wine it took
// more than twice as long as the read itself. The block is kept with the
// room the size query would have given it (twice its length and four
// bytes). A 16-bit block (ANSI keys, which VerQueryValueW converts into
// that room by its own measure) is read the documented way instead.
std::vector<BYTE> ReadVersionBlock(const std::string& path) {
  std::wstring wide_path = ToWide(path);
  std::vector<BYTE> scratch(kLargestVersionBlock, 0);
  if (!GetFileVersionInfoW(wide_path.c_str(), 0, kLargestVersionBlock, &scratch[0])) return std::vector<BYTE>();
  WORD length = 0;
  std::memcpy(&length, &scratch[0], sizeof(length));
  const bool ansi_keys = scratch[4] >= ' ';
  if (ansi_keys) return ReadVersionBlockSized(wide_path);
  size_t keep = 2 * static_cast<size_t>(length) + 4;
  if (keep > scratch.size()) keep = scratch.size();
  return std::vector<BYTE>(scratch.begin(), scratch.begin() + keep);
}

// Within a LookupSession each file is loaded once, whichever items of it
// are read and however many modules name it.
std::vector<BYTE>& VersionBlock(const std::string& path, std::vector<BYTE>* own) {
  LookupSession* session = LookupSession::Current();
  if (session == nullptr) {
    *own = ReadVersionBlock(path);
    return *own;
  }
  auto kept = session->version_blocks.find(path);
  if (kept == session->version_blocks.end()) {
    kept = session->version_blocks.insert(std::make_pair(path, ReadVersionBlock(path))).first;
  }
  return kept->second;
}

}  // namespace

std::string ReadVersionResource(const std::string& path, const std::string& item) {
  if (item != kProductVersionItem && item != kFileVersionItem && item != kMimeTypeItem) return std::string();
  if (!IsLocalFilePath(path)) return std::string();
  std::vector<BYTE> own;
  std::vector<BYTE>& block = VersionBlock(path, &own);
  if (block.empty()) return std::string();

  std::wstring query = ToWide(StringTablePrefix(&block[0]) + item);
  void* text = NULL;
  UINT units = 0;
  if (!VerQueryValueW(&block[0], query.c_str(), &text, &units) || text == NULL || units == 0) {
    return std::string();
  }
  return ToNarrow(static_cast<const wchar_t*>(text), units);
}

}  // namespace corvale
