#include "convert.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "scan.h"
#include "test_input.h"

namespace {

// The items of every value in text, six to a line, as the general scan
// alone reads them.
std::string items_by_the_general_scan(std::string_view text) {
  Input input(text);
  Input::Cursor in(input);
  std::string items;
  int on_line = 0;
  while (const std::optional<HexValue> value = scan_item(in)) {
    items.append(kHexItems[value->bits & 0xffU].data(), 3);
    if (++on_line == kItemsPerLine) {
      items += '\n';
      on_line = 0;
    }
  }
  return items;
}

// Converts as the tools do, common lines first, into an output buffer of
// buffer_size bytes; the count of the lines converted whole.
int convert(std::string_view text, std::size_t buffer_size, std::string& written) {
  Input input(text);
  Output output(written, buffer_size);
  int lines = 0;
  {
    Input::Cursor in(input);
    Output::Cursor out(output);
    int on_line = 0;
    for (;;) {
      if (convert_common_line<3>(in, out, kHexItems, on_line)) {
        ++lines;
        continue;
      }
      int value = in.common_item();
      if (value < 0) {
        const std::optional<HexValue> other = in.scan_other_item();
        if (!other) break;
        value = static_cast<int>(other->bits & 0xffU);
      }
      EXPECT_TRUE(out.put_item(kHexItems[value], 3, on_line));
    }
  }
  EXPECT_TRUE(output.flush());
  return lines;
}

// Lines of items as an XBM file has them, each starting with a line end,
// with blank after every item but a line's last; values of every kind.
std::string lines_of(int lines, int items, std::string_view blank = " ") {
  std::string text;
  for (int line = 0; line < lines; ++line) {
    text += "\n  ";
    for (int item = 0; item < items; ++item) {
      const int value = (line * items + item) * 37 % 256;
      text += "0x" + std::string(kHexItems[value].data(), 2) + ",";
      if (item + 1 < items) text += blank;
    }
  }
  return text;
}

// Whatever the length of the lines and wherever the output's lines and
// buffer end, a line converted whole gives the very items that the
// general scan reads: lines of six items or whole output lines, lines that
// start in the middle of an output line, lines that no longer fit in the
// output buffer, and lines with a digit that is no digit or an item of
// another shape, which are then converted item by item.
TEST(ConvertCommonLine, WritesWhatTheGeneralScanReads) {
  const std::string cases[] = {
      lines_of(20, 12),
      lines_of(20, 6, ""),
      lines_of(20, 8),
      lines_of(20, 5, "\t"),
      lines_of(3, 7) + "\n 0x1g, 0x02," + lines_of(4, 7),
      lines_of(3, 12) + "\n 0x1, 0x02," + lines_of(4, 12) + "};",
      "0x01,0x02," + lines_of(9, 4) + "\r\n",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    const std::string expected = items_by_the_general_scan(text);
    // The most that one common line can take, twice: room for one or two.
    constexpr std::size_t kLines = 2 * (kMaxLineItems * 4 + 3);
    for (const std::size_t buffer_size : {std::size_t{1} << 16, kLines, std::size_t{8}}) {
      SCOPED_TRACE(buffer_size);
      std::string written;
      const int lines = convert(text, buffer_size, written);
      EXPECT_EQ(written, expected);
      // The lines are converted whole wherever the output has room: only
      // a buffer too small for any line leaves them all to the items.
      if (buffer_size >= kLines) {
        EXPECT_GT(lines, 0);
      } else {
        EXPECT_EQ(lines, 0);
      }
    }
  }
}

}  // namespace
