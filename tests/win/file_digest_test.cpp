#include "core/win/file_digest.h"

#include <windows.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <random>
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

// Declared by the headers only for newer Windows targets; the value is fixed.
const ALG_ID kCalgSha256 = 0x0000800c;

// The system's own SHA-256 (CryptoAPI, CALG_SHA_256 of PROV_RSA_AES) as the
// reference the 32-bit code is checked against.
std::string CryptoApiHex(HCRYPTPROV provider, const std::string& content) {
  HCRYPTHASH hash = 0;
  std::string hex = "no hash";
  if (CryptCreateHash(provider, kCalgSha256, 0, 0, &hash)) {
    BYTE digest[32];
    DWORD size = sizeof(digest);
    if (CryptHashData(hash, reinterpret_cast<const BYTE*>(content.data()), static_cast<DWORD>(content.size()), 0) &&
        CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0)) {
      hex = HexDigest(digest, size);
    }
    CryptDestroyHash(hash);
  }
  return hex;
}

// Both compression codes of the 32-bit build: the portable one forced, and
// the SHA extensions where this processor has them (they work in 32-bit
// mode too), against the system's digest on random lengths.
TEST(Sha256Engines32, BothEnginesMatchTheSystemDigest) {
  HCRYPTPROV provider = 0;
  ASSERT_TRUE(CryptAcquireContextW(&provider, NULL, NULL, PROV_RSA_AES, CRYPT_VERIFYCONTEXT));
  std::vector<Sha256Engine> engines = {kSha256Portable};
  if (ProcessorHasShaExtensions()) engines.push_back(kSha256ShaExtensions);
  for (Sha256Engine engine : engines) {
    AllowSha256ShaExtensions(engine == kSha256ShaExtensions);
    EXPECT_EQ(engine, Sha256EngineInUse());
    std::mt19937 random(engine == kSha256Portable ? 5 : 6);
    for (int round = 0; round < 200; ++round) {
      std::string content(round < 130 ? round : random() % 5000, '\0');
      for (char& c : content) c = static_cast<char>(random() & 0xff);
      EXPECT_EQ(CryptoApiHex(provider, content), OneCallHex(content)) << "engine " << engine << ", length " << content.size();
    }
  }
  AllowSha256ShaExtensions(true);
  CryptReleaseContext(provider, 0);
  if (!ProcessorHasShaExtensions()) GTEST_SKIP() << "this processor has no SHA extensions: portable code only";
}

}  // namespace
}  // namespace corvale
