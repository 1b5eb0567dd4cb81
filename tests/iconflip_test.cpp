#include "iconflip.h"

#include <gtest/gtest.h>

#include "conversions.h"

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

// A read error looks like the end of the input; it must pass neither for a
// refused size in the header nor for the end of the data.
TEST(XbmToByteList, AReadErrorAnywhereBeforeTheDataEndsIsAFailure) {
  const std::string_view xbm = "#define w 48\n#define h 48\nstatic char b[] = {0x01,0x02,};\n";
  const std::size_t closing_brace = xbm.find('}');  // the last byte the conversion needs
  for (std::size_t good = 0; good <= closing_brace; ++good) {
    SCOPED_TRACE(good);
    EXPECT_EQ(convert_failing_after(xbm, good, xbm_to_byte_list).first, Outcome::read_failed);
  }
  // The data ends at the '}': what comes after it is never asked for, so
  // input from a pipe that stays open is converted all the same.
  EXPECT_EQ(convert_failing_after(xbm, closing_brace + 1, xbm_to_byte_list),
            std::pair(Outcome::converted, std::string("0x80,0x40,")));
}

// An empty input whose read buffer cannot be had is a failed read, with
// "No way!", not a refused size.
TEST(XbmToByteList, AnInputWithoutABufferIsAFailedRead) {
  FakeReads reads{""};
  Input xbm = input_without_buffer(reads);
  std::string written;
  Output byte_list(written);
  const Outcome outcome = xbm_to_byte_list(xbm, byte_list);
  EXPECT_EQ(outcome, Outcome::read_failed);
  EXPECT_EQ(message_for(outcome, true, "Sorry, this is not a 48x48 XBM\n"), "No way!");
}

}  // namespace
