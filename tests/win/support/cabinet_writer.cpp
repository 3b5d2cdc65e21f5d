/*
 * Builds a cabinet in memory. The file entries and the concatenated file contents come first, then
 * data blocks cut from those contents, then the header and the single folder entry, whose offsets
 * depend on both sizes. All multi-byte fields are written little-endian.
 */
#include "tests/win/support/cabinet_writer.h"

#include <cstdint>

namespace corvale {
namespace test_support {

namespace {

const size_t kBlock = 32768;  // the most one data block may hold

void Put16(std::string* out, uint16_t value) {
  out->push_back(static_cast<char>(value & 0xFF));
  out->push_back(static_cast<char>(value >> 8));
}

void Put32(std::string* out, uint32_t value) {
  Put16(out, static_cast<uint16_t>(value & 0xFFFF));
  Put16(out, static_cast<uint16_t>(value >> 16));
}

}  // namespace

std::string StoredCabinet(const std::vector<std::pair<std::string, std::string> >& files) {
  // These are the sizes of the fixed header and of the one folder entry; the file entries start
  // right after them.
  const uint32_t kHeader = 36;
  const uint32_t kFolder = 8;
  std::string data;
  std::string entries;
  for (const auto& file : files) {
    Put32(&entries, static_cast<uint32_t>(file.second.size()));
    // Each file's offset within the folder's uncompressed stream; for example, files of 5 and 3
    // bytes start at 0 and at 5.
    Put32(&entries, static_cast<uint32_t>(data.size()));  // offset within the folder
    Put16(&entries, 0);                                  // folder 0
    // A fixed date in the MS-DOS layout: years since 1980 from bit 9, the month from bit 5 and the
    // day in the low bits.
    Put16(&entries, static_cast<uint16_t>(((2020 - 1980) << 9) | (1 << 5) | 1));
    Put16(&entries, 0);
    Put16(&entries, 0x20);  // archive
    entries += file.first;
    entries.push_back('\0');
    data += file.second;
  }
  std::string blocks;
  uint16_t block_count = 0;
  // Cuts the data into blocks of up to 32768 bytes; for example, 70000 bytes gives blocks of
  // 32768, 32768 and 4464. With no data, one empty block is written and the break ends the loop.
  for (size_t at = 0; at < data.size() || block_count == 0; at += kBlock) {
    std::string piece = data.substr(at, kBlock);
    Put32(&blocks, 0);  // no checksum
    // The compressed and uncompressed sizes are equal because the blocks are stored without
    // compression.
    Put16(&blocks, static_cast<uint16_t>(piece.size()));
    Put16(&blocks, static_cast<uint16_t>(piece.size()));
    blocks += piece;
    ++block_count;
    if (data.empty()) break;
  }
  uint32_t files_at = kHeader + kFolder;
  uint32_t data_at = files_at + static_cast<uint32_t>(entries.size());
  std::string cabinet = "MSCF";
  Put32(&cabinet, 0);
  // The total size. One file "a" of 5 bytes gives 18 bytes of entries, data starting at 62 and one
  // 13-byte block, 75 bytes in all.
  Put32(&cabinet, data_at + static_cast<uint32_t>(blocks.size()));
  Put32(&cabinet, 0);
  Put32(&cabinet, files_at);
  Put32(&cabinet, 0);
  cabinet.push_back(3);  // version 1.3
  cabinet.push_back(1);
  Put16(&cabinet, 1);  // one folder
  Put16(&cabinet, static_cast<uint16_t>(files.size()));
  Put16(&cabinet, 0);  // flags
  Put16(&cabinet, 0);  // set id
  Put16(&cabinet, 0);  // cabinet number
  Put32(&cabinet, data_at);
  Put16(&cabinet, block_count);
  Put16(&cabinet, 0);  // stored
  return cabinet + entries + blocks;
}

}  // namespace test_support
}  // namespace corvale
