#include "input.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "convert.h"
#include "scan.h"
#include "test_input.h"

namespace {

// The fast path takes "0xHH" and one separator that is no hex digit, after
// any white space, or nothing at all: whatever it leaves, the general scan
// reads as it always has.
TEST(CommonItem, TakesOnlyTheCommonShapeAndLeavesTheRestUnread) {
  struct Case {
    std::string_view text;
    int value;  // -1: not common
    std::string_view left;
  };
  const Case cases[] = {
      {"0x1f,0x02", 0x1f, "0x02"},
      {"0X1F;", 0x1f, ""},
      {"0xAb}", 0xab, ""},
      {"\n   0xab, 0x01", 0xab, " 0x01"},
      {" \t\v\f\r0x00\t", 0x00, ""},
      {"0x1f2,", -1, "0x1f2,"},  // a third digit
      {"0x1,", -1, "0x1,"},
      {"0xg1,", -1, "0xg1,"},
      {"1f,", -1, "1f,"},
      {"+0x1f,", -1, "+0x1f,"},
      {"x1f,", -1, "x1f,"},
      {"x01f,", -1, "x01f,"},  // "0x" with its bytes the other way round
      {"0x1f", -1, "0x1f"},    // no separator before the end: the padding is no separator
      {"0x1", -1, "0x1"},
      {"0x", -1, "0x"},
      {"  ", -1, "  "},
      {"", -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Input input(c.text);
    Input::Cursor in(input);
    EXPECT_EQ(in.common_item(), c.value);
    EXPECT_EQ(rest(in), c.left);
  }
}

// Reads all of input as the conversion loops do, a common line first and
// then an item: where each value came from, "L[...]" for the values of one
// common line and the value alone for an item, up to the first item that
// is no number.
std::string read_as_the_loops_do(Input& input) {
  Input::Cursor in(input);
  std::string written;
  Output output(written);
  std::string read;
  int on_line = 0;
  for (;;) {
    bool took_line = false;
    {
      Output::Cursor out(output);
      took_line = convert_common_line<3>(in, out, kHexItems, on_line);
    }
    if (took_line) {
      output.flush();
      std::erase(written, '\n');
      written.pop_back();
      read += " L[" + written + "]";
      written.clear();
      continue;
    }
    int value = in.common_item();
    if (value < 0) {
      const std::optional<HexValue> other = in.scan_other_item();
      if (!other) return read;
      value = static_cast<int>(other->bits);
    }
    read += " " + std::string(kHexItems[value & 0xff].data(), 2);
  }
}

// A line is read in one go only where it has the shape of the line learnt
// at a line start, all of it common items: the same bytes but for the
// digits and the case of each x. Anything else is read item by item, and
// the next line start learns again. Either way, every value is read as the
// general scan reads it.
TEST(CommonLine, TakesOnlyLinesOfTheLearntShape) {
  struct Case {
    std::string_view name;
    std::string_view text;
    std::string_view read;
  };
  const Case cases[] = {
      {"lines alike", "\n0x01,0x02,\n0x03,0x04,\n0x05,0x06,\n", " L[01,02,03,04,05,06]"},
      {"the case of an x", "\n0x01,0x02,\n0X03,0x04,\n", " L[01,02,03,04]"},
      {"the case of a digit", "\n0x0a,0x02,\n0x0B,0x04,\n", " L[0a,02,0b,04]"},
      {"another separator", "\n0x01,0x02,\n0x03;0x04,\n0x05;0x06,\n", " L[01,02] L[03,04,05,06]"},
      {"another blank", "\n0x01, 0x02,\n0x03,\t0x04,\n", " L[01,02] L[03,04]"},
      {"line ends of CR LF", "\r\n0x01,0x02,\r\n0x03,0x04,\r\n", " L[01,02,03,04]"},
      // A line whose digits are no digits is taken up to its first bad
      // item, which the general scan then reads, here as 0 with the 'g' its
      // separator, and the next 'g' is no number.
      {"a digit that is no digit", "\n0x01,0x02,\n0x0g,0x04,\n", " L[01,02] 00"},
      {"no digits in the third line learnt", "\n0x01,0x02,\n0x03,0x04,\n0xgg,0xgg,\n0x05,",
       " L[01,02,03,04] 00"},
      {"no digits first on a line learnt", "\n0x01,0x02,\n0x 3,0x04,\n", " L[01,02] 00 03 04"},
      // The shape learnt from a line may be the start of a longer one: its
      // items are common items all the same, and the rest is read item by
      // item. Near the end of the buffer, where the lines learnt no longer
      // fit, so is everything.
      {"a shorter line", "\n0x01,0x02,\n0x03,\n0x04,0x05,\n", " L[01,02] L[03,04] 05"},
      {"a longer line", "\n0x01,0x02,\n0x03,0x04,0x05,\n0x06,0x07,\n", " L[01,02,03,04] 05 06 07"},
      {"an item of another shape", "\n0x01,0x02,\n0x3,0x04,\n0x05,0x06,\n",
       " L[01,02] 03 04 L[05,06]"},
      // The first line of a file starts with no line end: it is read item
      // by item, and the line after it learnt.
      {"the first line of a file", "0x01,0x02,\n0x03,0x04,\n0x05,0x06,\n", " 01 02 L[03,04,05,06]"},
      {"no line end at all", "0x01, 0x02, 0x03, 0x04,", " 01 02 03 04"},
      {"the data's end", "\n0x01,0x02,\n0x03,0x04};", " L[01,02] 03 04"},
      // Before any line is learnt, there is no shape to match, not even at
      // a NUL byte.
      {"nothing learnt yet", std::string_view("\0\n0x01,\n", 7), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Input input(c.text);
    EXPECT_EQ(read_as_the_loops_do(input), c.read);
  }
}

// Lines cut by the end of the buffer are read item by item up to the
// refill; after it, the shape learnt before takes the lines again.
TEST(CommonLine, ResumesAfterARefill) {
  const std::string line = "\n0x01,0x02,0x03,";
  std::string text;
  for (int i = 0; i < 40; ++i) text += line;
  struct Reads {
    std::string_view text;
    std::size_t max;
    std::ptrdiff_t operator()(char* buffer, std::size_t size) {
      const std::size_t got = std::min({size, max, text.size()});
      std::copy_n(text.data(), got, buffer);
      text.remove_prefix(got);
      return static_cast<std::ptrdiff_t>(got);
    }
  } reads{text, 100};
  Input input = input_from(reads, 100);
  const std::string read = read_as_the_loops_do(input);
  // Every value, in order, and most of them through common lines in every
  // bufferful: 100 bytes hold five lines, of which at least four whole.
  std::string values;
  for (std::size_t at = read.find_first_of("0123456789"); at != std::string::npos;
       at = read.find_first_of("0123456789", at + 1)) {
    values += read[at];
  }
  EXPECT_EQ(values, [] {
    std::string expected;
    for (int i = 0; i < 40; ++i) expected += "010203";
    return expected;
  }());
  std::size_t lines = 0;
  for (std::size_t at = read.find('L'); at != std::string::npos; at = read.find('L', at + 1)) {
    ++lines;
  }
  EXPECT_GE(lines, 6U) << read;
}

}  // namespace
