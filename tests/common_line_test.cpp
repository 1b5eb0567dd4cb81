#include "common_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversions.h"

namespace {

using namespace std::string_literals;

// The example that opens common_line.h, byte for byte.
TEST(LearnLine, LearnsTheWorkedExample) {
  Input input("\n 0x12, 0x34,\n 0xab, 0XcD,\n");
  Input::Cursor in(input);
  LineTemplate line_template;
  ASSERT_TRUE(learn_line(line_template, in.ahead(), in.ahead() + in.buffered()));
  EXPECT_EQ(line_template.size, 26U);
  EXPECT_EQ(line_template.items, 4U);
  const std::vector<std::uint16_t> digits_at(line_template.digits_at.begin(),
                                             line_template.digits_at.begin() + 4);
  EXPECT_EQ(digits_at, (std::vector<std::uint16_t>{4, 10, 17, 23}));
  const std::string mask = "\xff\xff\xff\xdf\0\0\xff\xff\xff\xdf\0\0\xff"s;
  const std::string expected = "\n 0X\0\0, 0X\0\0,"s;
  const auto bytes = [](const std::array<char, kMaxLineSize>& all, std::size_t from) {
    return std::string(all.data() + from, 13);
  };
  for (const std::size_t line : {0U, 13U}) {
    EXPECT_EQ(bytes(line_template.mask, line), mask);
    EXPECT_EQ(bytes(line_template.expected, line), expected);
  }
  // Past the end, up to the end of the last block, nothing counts.
  for (std::size_t i = 26; i < line_template.blocks * kLineBlock; ++i) {
    EXPECT_EQ(line_template.mask[i], 0) << i;
    EXPECT_EQ(line_template.expected[i], 0) << i;
  }
}

// Only a line of common items is learnt, and only as far as a template
// holds; anything else leaves the template as it was.
TEST(LearnLine, LearnsOnlyLinesOfCommonItemsThatFit) {
  const auto line_of = [](std::size_t items) {
    std::string line = "\n";
    for (std::size_t i = 0; i < items; ++i) line += "0x00,";
    return line;
  };
  const struct {
    std::string name;
    std::string text;
    std::size_t size;  // learnt, 0 for none
  } cases[] = {
      {"one item", "\n0x01,\n", 6},
      {"a line of 511 bytes", line_of(102) + "\n", 511},
      {"a line of 512 bytes", "\n " + line_of(102).substr(1) + "\n", 512},
      {"a line of 516 bytes", line_of(103) + "\n", 0},
      {"no line end after it", line_of(2), 0},
      {"a separator that is a hex digit", "\n0x01a\n", 0},
      {"one hex digit", "\n0x1,\n", 0},
      {"a sign", "\n-0x01,\n", 0},
      {"the buffer's end inside an item", "\n0x01,0x0", 0},
      {"nothing but white space", "\n  \n", 0},
      {"lines of 256 bytes, two in one", line_of(51) + line_of(51) + line_of(51) + "\n", 512},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Input input(c.text);
    Input::Cursor in(input);
    LineTemplate line_template;
    line_template.size = 7;  // as if learnt before
    const bool learnt = learn_line(line_template, in.ahead(), in.ahead() + in.buffered());
    EXPECT_EQ(learnt, c.size > 0);
    EXPECT_EQ(line_template.size, learnt ? c.size : 7);
  }
}

// Where the conversion loops take common lines in text: from each line
// start on, the items of the line taken there ("L" and their count) or a
// line read item by item ("-"), as common_line() finds them, up to the
// white space at the end.
std::string lines_taken(std::string_view text) {
  Input input(text);
  Input::Cursor in(input);
  LineTemplate line_template;
  std::string taken;
  const auto white_space_left = [&in] {
    const std::string_view left(in.ahead(), in.buffered());
    return left.find_first_not_of(" \t\r\n") == std::string_view::npos;
  };
  while (!white_space_left()) {
    const std::optional<CommonLine> line = common_line(in, line_template);
    if (line) {
      taken += " L" + std::to_string(line->items());
      in.skip(line->size());
      continue;
    }
    // On to the white space before the next line.
    do {
      in.skip(1);
    } while (in.buffered() > 0 && !starts_line(in.ahead()));
    if (taken.empty() || taken.back() != '-') taken += " -";
  }
  return taken;
}

// A line is taken in one go only where it matches the line learnt at a
// line start, all of it common items: the same bytes but for the digits
// and the case of each x. Anything else is read item by item, and the next
// line start learns again.
TEST(CommonLine, TakesOnlyLinesOfTheLearntShape) {
  const struct {
    std::string_view name;
    std::string text;
    std::string_view taken;
  } cases[] = {
      {"lines alike", "\n0x01,0x02,\n0x03,0x04,\n0x05,0x06,", " L6"},
      {"the case of an x", "\n0x01,0x02,\n0X03,0x04,", " L4"},
      {"the case of a digit", "\n0x0a,0x02,\n0x0B,0x04,", " L4"},
      {"digits that are none", "\n0x01,0x02,\n0xgg,0x04,", " L4"},
      {"another separator", "\n0x01,0x02,\n0x03;0x04,\n0x05;0x06,", " L2 L4"},
      {"another blank", "\n0x01, 0x02,\n0x03,\t0x04,", " L2 L2"},
      {"line ends of CR LF", "\r\n0x01,0x02,\r\n0x03,0x04,", " L4"},
      {"a 1 for the 0 of 0x", "\n0x01,0x02,\n1x03,0x04,", " L2 -"},
      {"a y for the x", "\n0x01,0x02,\n0y03,0x04,", " L2 -"},
      {"an item of another shape", "\n0x01,0x02,\n0x3,0x04,\n0x05,0x06,", " L2 - L2"},
      // The shape learnt may be the start of a longer line, whose rest is
      // read item by item.
      {"a longer line", "\n0x01,0x02,\n0x03,0x04,0x05,", " L4 -"},
      {"the first line of a file", "0x01,0x02,\n0x03,0x04,", " - L2"},
      {"bytes 8 apart that differ alike",
       "\n0x01,0x01,0x01,0x01,0x01,0x01,0x01,0x01,0x01,"
       "\n1x01,0x01,0x01,0x01,0x01,0x01,0x01,0x01,1x01,",
       " L9 -"},
      // Before any line is learnt, there is no shape to match, not even at
      // a NUL byte.
      {"nothing learnt yet", std::string("\0\n0x01,", 7), " - L1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A line is learnt only up to the white space that holds the next line
    // end, which follows the last.
    EXPECT_EQ(lines_taken(c.text + "\n"), c.taken);
  }
}

// The items of a common line are written ahead of the output's position,
// each a whole block and a line end after each sixth: without room for all
// of that, the line is left to the items.
TEST(ConvertCommonLine, NeedsRoomForEveryBlockAndLineEnd) {
  // 12 items, 2 output lines: 12 items of 3 bytes, 2 line ends, and the
  // rest of the last item's block.
  std::string lines = "\n";
  for (int i = 0; i < 12; ++i) lines += "0x01,";
  lines += "\n";
  constexpr std::size_t kRoom = 12 * (3 + 1) + 3;
  for (const std::size_t room : {kRoom, kRoom - 1}) {
    SCOPED_TRACE(room);
    Input input(lines);
    std::string written;
    Output output(written, room);
    LineTemplate line_template;
    int on_line = 0;
    bool converted = false;
    {
      Input::Cursor in(input);
      Output::Cursor out(output);
      converted = convert_common_line<3>(in, out, line_template, kHexItems, on_line);
    }
    ASSERT_TRUE(output.flush());
    EXPECT_EQ(converted, room == kRoom);
    EXPECT_EQ(written, converted ? "01,01,01,01,01,01,\n01,01,01,01,01,01,\n" : "");
    EXPECT_EQ(rest(input), converted ? "\n" : lines);
  }
}

}  // namespace
