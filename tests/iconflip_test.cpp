#include "iconflip.h"

#include <gtest/gtest.h>

namespace {

TEST(BitTranspose, ReversesTheLowEightBits) {
  const std::pair<int, int> cases[] = {
      {0x01, 0x80}, {0x03, 0xc0}, {0x10, 0x08}, {0x12, 0x48}, {0x80, 0x01},  {0xf0, 0x0f},
      {0x0f, 0xf0}, {0xa5, 0xa5}, {0xff, 0xff}, {0x00, 0x00}, {0x100, 0x00}, {0x1ff, 0xff},
  };
  for (const auto& [v, reversed] : cases) EXPECT_EQ(bit_transpose(v), reversed) << v;
}

TEST(Getdim, TakesTheThirdWordAsTheNumber) {
  Input in("#define w 48\n#define h\nnothing 32");
  EXPECT_EQ(getdim(in), 48);
  EXPECT_EQ(getdim(in), 0);  // "#define h nothing": no number
  EXPECT_EQ(getdim(in), 0);  // the input ends
}

TEST(XbmToByteList, ReportsAReadErrorBeforeTheSize) {
  // A read error looks like the end of the input; it must not pass for a
  // refused size.
  std::FILE* directory = std::fopen(".", "r");
  ASSERT_NE(directory, nullptr);
  Input xbm(directory);
  std::string memory;
  Output byte_list(memory);
  EXPECT_EQ(xbm_to_byte_list(xbm, byte_list), XbmOutcome::read_failed);
  std::fclose(directory);
}

}  // namespace
