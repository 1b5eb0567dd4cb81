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

// A line that fills a template to its last block, inside an image: the
// values right after it and those at its start, where a template written
// or compared one block too far goes wrong, are converted alike.
TEST(XbmToByteList, ConvertsALineThatFillsATemplate) {
  const std::string xbm =
      "#define w 48\n#define h 48\nstatic char b[] = {" + full_template_line() + "};\n";
  std::string expected;
  int on_line = 0;
  for (const unsigned value : full_template_line_values()) {
    constexpr std::string_view kHexDigits = "0123456789abcdef";
    const int reversed = bit_transpose(static_cast<int>(value));
    expected += "0x";
    expected += kHexDigits[static_cast<std::size_t>(reversed >> 4)];
    expected += kHexDigits[static_cast<std::size_t>(reversed & 15)];
    expected += ',';
    if (++on_line == 6) {
      expected += '\n';
      on_line = 0;
    }
  }
  for (const std::size_t buffer_size : {std::size_t{1} << 16, xbm.size() - 5}) {
    SCOPED_TRACE(buffer_size);
    FakeReads reads{xbm, {buffer_size}};
    Input input = input_from(reads, buffer_size);
    std::string written;
    Output output(written);
    EXPECT_EQ(xbm_to_byte_list(input, output), Outcome::converted);
    ASSERT_TRUE(output.flush());
    EXPECT_EQ(written, expected);
  }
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
