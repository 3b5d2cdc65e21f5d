#include "core/serial.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace corvale {
namespace {

TEST(Serial, ValidityAndTrimming) {
  EXPECT_TRUE(IsValidSerial("0123abcd-4567ef01"));
  EXPECT_FALSE(IsValidSerial("0123abcd-4567ef0"));    // 16 characters
  EXPECT_FALSE(IsValidSerial("0123abcd04567ef01"));   // no "-" at index 8
  EXPECT_FALSE(IsValidSerial(""));
  EXPECT_EQ("0123abcd-4567ef01", TrimSerialCandidate("0123abcd-4567ef01\n"));
  EXPECT_EQ("0123abcd-4567ef01", TrimSerialCandidate(" \t\v\r\n0123abcd-4567ef01\r\n"));
  EXPECT_EQ("", TrimSerialCandidate(" \r\n"));
  EXPECT_TRUE(IsValidSerial(TrimSerialCandidate("0123abcd-4567ef01\n")));
}

TEST(Serial, AdapterAddressOrderAndSums) {
  const unsigned char address[6] = {0x00, 0x1b, 0x21, 0xfa, 0xc0, 0x9e};
  // a4 a3 a5 (a3+a4+a5)%256 - a1 a0 a2 (a0+a1+a2)%256
  EXPECT_EQ("c0fa9e58-1b00213c", FormatAdapterSerial(address));
  const unsigned char zeros[6] = {0, 0, 0, 0, 0, 0};
  EXPECT_EQ("00000000-00000000", FormatAdapterSerial(zeros));
}

// The adapter serial handed to pages is a digest of the address: the same
// address gives the same serial, and neither the old permutation nor any
// byte run of the address shows in it.
TEST(Serial, AdapterSerialIsADigestOfTheAddress) {
  const unsigned char address[6] = {0x00, 0x1b, 0x21, 0xfa, 0xc0, 0x9e};
  const std::string serial = DeriveAdapterSerial(address);
  EXPECT_TRUE(IsValidSerial(serial));
  EXPECT_EQ(serial, DeriveAdapterSerial(address));
  EXPECT_NE(FormatAdapterSerial(address), serial);
  for (const char* run : {"1b00", "c0fa", "fac0", "9e", "1b21"}) EXPECT_EQ(std::string::npos, serial.find(run)) << serial;
  // Each half keeps its sum byte: the fourth byte is the sum of the first three.
  for (int half = 0; half < 2; ++half) {
    int bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = std::stoi(serial.substr(half * 9 + i * 2, 2), nullptr, 16);
    EXPECT_EQ((bytes[0] + bytes[1] + bytes[2]) % 256, bytes[3]) << serial;
  }
  for (char c : serial.substr(0, 8) + serial.substr(9)) EXPECT_TRUE(isxdigit(c) && !isupper(c)) << serial;
  // One bit of the address changes the whole serial.
  const unsigned char neighbour[6] = {0x00, 0x1b, 0x21, 0xfa, 0xc0, 0x9f};
  EXPECT_NE(serial, DeriveAdapterSerial(neighbour));
  // The documented derivation, pinned so that a machine keeps its serial
  // from one version to the next.
  EXPECT_EQ("9b2be8ae-93080da8", serial);
}

TEST(Serial, FallbackReversesDrawsAndTopsUpShortTexts) {
  const int long_draws[4] = {12345, 23456, 32767, 10000};
  EXPECT_EQ("10000327-67234561", MakeFallbackSerial(long_draws));
  const int short_draws[4] = {1, 2, 3, 4};  // "4321" + filler
  EXPECT_EQ("43211234-56789012", MakeFallbackSerial(short_draws));
  const int zero_draws[4] = {0, 0, 0, 0};
  EXPECT_TRUE(IsValidSerial(MakeFallbackSerial(zero_draws)));
}

}  // namespace
}  // namespace corvale
