#include "core/win/file_digest.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/hex_digest.h"
#include "core/sha256.h"

namespace corvale {
namespace {

class FileDigestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_NE(0u, GetTempPathW(MAX_PATH, temp));
    // A non-ASCII folder name: package paths reach the digest as wide text.
    dir_ = std::wstring(temp) + L"corvale_digest_\xd55c\xae00";
    CreateDirectoryW(dir_.c_str(), NULL);
  }
  void TearDown() override {
    for (const std::wstring& file : files_) DeleteFileW(file.c_str());
    RemoveDirectoryW(dir_.c_str());
  }

  std::wstring Write(const std::wstring& name, const std::string& content) {
    std::wstring path = dir_ + L"\\" + name;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    EXPECT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    if (!content.empty()) {
      WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, NULL);
    }
    CloseHandle(file);
    files_.push_back(path);
    return path;
  }

  std::wstring dir_;
  std::vector<std::wstring> files_;
};

std::string OneCallHex(const std::string& content) {
  SecretBytes digest;
  EXPECT_EQ(0, Sha256Digest(content.data(), content.size(), &digest));
  return HexDigest(digest.data(), digest.size());
}

TEST_F(FileDigestTest, WholeFileAsLowerCaseHex) {
  std::string hex;
  ASSERT_EQ(kFileDigestOk, FileSha256Hex(Write(L"abc.bin", "abc"), &hex));
  EXPECT_EQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", hex);
  ASSERT_EQ(kFileDigestOk, FileSha256Hex(Write(L"empty.bin", ""), &hex));
  EXPECT_EQ("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", hex);
  // Sizes around the 1024-byte reading pieces.
  for (size_t size : {1023u, 1024u, 1025u, 2048u, 5000u}) {
    std::string content;
    for (size_t i = 0; i < size; ++i) content.push_back(static_cast<char>(i * 7 + 3));
    ASSERT_EQ(kFileDigestOk, FileSha256Hex(Write(L"piece.bin", content), &hex)) << size;
    EXPECT_EQ(OneCallHex(content), hex) << size;
  }
}

TEST_F(FileDigestTest, UnreadableFilesGiveNoDigest) {
  std::string hex = "left over";
  EXPECT_EQ(kFileDigestOpenFailed, FileSha256Hex(dir_ + L"\\missing.bin", &hex));
  EXPECT_EQ("", hex);
  hex = "left over";
  EXPECT_EQ(kFileDigestOpenFailed, FileSha256Hex(dir_, &hex));  // a folder
  EXPECT_EQ("", hex);
}

}  // namespace
}  // namespace corvale
