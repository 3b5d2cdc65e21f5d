#include "core/serial.h"

#include <gtest/gtest.h>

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
