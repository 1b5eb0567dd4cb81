#include "convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bitrows.h"
#include "conversions.h"
#include "iconflip.h"

namespace {

// Converts text with convert_items(): each value's item, in capitals where
// the tool's take() wrote it, through an output buffer and reads of the
// sizes given.
struct Converted {
  Outcome end;
  std::string written;
};

Converted convert(std::string_view text, std::size_t output_size = 1 << 16,
                  std::size_t input_size = 1 << 16) {
  FakeReads reads{text, {input_size}};
  Input input = input_from(reads, input_size);
  std::string written;
  Output output(written, output_size);
  const auto take = [](HexValue value, Output::Cursor& out, int& on_line) {
    const std::array<char, 3>& item = kHexItems[value.bits & 0xffU];
    const char shown[3] = {static_cast<char>(std::toupper(item[0])),
                           static_cast<char>(std::toupper(item[1])), ','};
    if (value.bits == 0xbad) return Outcome::refused;
    return out.put_item({shown, 3}, on_line) ? Outcome::converted : Outcome::write_failed;
  };
  const Outcome end = convert_items<3>(input, output, kHexItems, kHexItems, take);
  EXPECT_TRUE(output.flush());
  return {end, written};
}

// As convert(), with reads of the sizes given in turn into a buffer of
// the largest.
Converted convert_reading_in_turn(std::string_view text, std::vector<std::size_t> sizes) {
  const std::size_t buffer_size = *std::max_element(sizes.begin(), sizes.end());
  FakeReads reads{text, std::move(sizes)};
  Input input = input_from(reads, buffer_size);
  std::string written;
  Output output(written);
  const auto take = [](HexValue value, Output::Cursor& out, int& on_line) {
    return out.put_item({kHexItems[value.bits & 0xffU].data(), 3}, on_line) ? Outcome::converted
                                                                            : Outcome::write_failed;
  };
  const Outcome end = convert_items<3>(input, output, kHexItems, kHexItems, take);
  EXPECT_TRUE(output.flush());
  return {end, written};
}

// The items of every value in text, six to a line, as the general scan
// alone reads them, in lower case.
std::string items_by_the_general_scan(std::string_view text) {
  Input input(text);
  std::string items;
  int on_line = 0;
  while (const std::optional<HexValue> value = scan_item(input)) {
    items.append(kHexItems[value->bits & 0xffU].data(), 3);
    if (++on_line == kItemsPerLine) {
      items += '\n';
      on_line = 0;
    }
  }
  return items;
}

// Lines of items with signs and without, of one digit and two, and -0,
// each line starting with a line end.
std::string signed_lines_of(int lines, int items) {
  constexpr std::string_view kSpellings[] = {"-0x", "0x", "-", "+0x", "-0x0"};
  std::string text;
  for (int line = 0; line < lines; ++line) {
    text += "\n";
    for (int item = 0; item < items; ++item) {
      const int value = (line * items + item) * 37 % 256;
      text += kSpellings[(line + item) % std::size(kSpellings)];
      text += item % 4 == 3 ? std::string(1, kHexItems[value % 16][1])
                            : std::string(kHexItems[value].data(), 2);
      text += ",";
    }
  }
  return text;
}

// count items of two hex digits and a comma, of values that differ from
// their neighbours', after start.
std::string items_of(std::size_t count, std::string start = "") {
  for (std::size_t i = 0; i < count; ++i) start += std::string(kHexItems[i * 37 % 256].data(), 3);
  return start;
}

// count lines, each of a line end and items of one hex digit.
std::string one_digit_lines(int count, int items) {
  std::string text;
  for (int line = 0; line < count; ++line) {
    text += "\n";
    for (int item = 0; item < items; ++item) text += {kHexItems[(line + item) % 16][1], ','};
  }
  return text;
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(c));
  return text;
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

// Whatever the length of the lines, wherever the output's lines and buffer
// end and wherever the reads cut the input, the loop writes the very items
// that the general scan reads: lines of six items or whole output lines,
// lines that start in the middle of an output line, lines that no longer
// fit the output buffer, and lines with digits that are no digits.
TEST(ConvertItems, WritesWhatTheGeneralScanReads) {
  const std::string cases[] = {
      lines_of(20, 12),
      lines_of(20, 6, ""),
      lines_of(20, 8),
      lines_of(20, 5, "\t"),
      "1," + lines_of(2, 6, ""),
      lines_of(3, 7) + "\n 0x1g, 0x02," + lines_of(4, 7),
      lines_of(3, 12) + "\n 0x1, 0x02," + lines_of(4, 12) + "};",
      lines_of(5, 6, "") + "\n0x01,0x02,0x 3,0x04,0x05,0x06," + lines_of(5, 6, ""),
      // The last line of an image, and a line with an odd last item
      // between lines of one shape: the template's first items.
      lines_of(24, 12) + "\n  0x01, 0x02, 0x03 };",
      lines_of(7, 12) + "\n  0x01, 0x02, 0x123," + lines_of(7, 12),
      signed_lines_of(9, 6) + "\n-0x01,0x02,-0x03 }",
      "0x01,0x02," + lines_of(9, 4) + "\r\n",
      // Signs: the negated bytes' items, and -0's.
      signed_lines_of(20, 6),
      signed_lines_of(20, 7),
      "1," + signed_lines_of(10, 12) + "\n-0x1g,-0x02," + signed_lines_of(10, 12),
      signed_lines_of(5, 6) + "\n-0x00,-0x00,-0x0g,-0x00,-0x00,-0x00," + signed_lines_of(5, 6),
      // A line that fills a template and goes on past it, without a line
      // end and after one; lines that fill one with items of one digit,
      // the most items a template holds.
      items_of(172),
      items_of(172, "\n") + "\n",
      one_digit_lines(6, 101),
      // A lone digit before an upper-case X, which no template holds: the
      // X of "0X3" is a prefix's.
      "\n1X2,\n0X3,\n1X2,\n0X3,\n1X2,\n0X3,",
      // Lines that take turns, where the second line of another pair
      // matches the first in the first line's blocks only.
      "1,\n0x01,\n 0x02, 0x03, 0x04,\n0x01,\n 0x02, 0x03, 0x4a4,\n0x01,\n 0x02, 0x03, 0x04,",
      // Zeros before two digits, and other digits in their place.
      std::string("\n0x01,0x002,\n0x03,0x004,\n0x05,0x106,\n0x07,0x0008,\n0x09,0x00a,\n") +
          "0x0b,0x0g0,\n0x0d,0x00e,\n0x0f,-0x010,\n0x11,0x012",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    const std::string expected = items_by_the_general_scan(text);
    // The most that one learnt line can take, twice: room for one or two.
    constexpr std::size_t kLines = 2 * (kMaxLineItems * 4 + 3);
    for (const std::size_t output_size : {std::size_t{1} << 16, kLines, std::size_t{8}}) {
      for (const std::size_t input_size : {std::size_t{1} << 16, std::size_t{97}}) {
        SCOPED_TRACE(std::to_string(output_size) + " " + std::to_string(input_size));
        const Converted converted = convert(text, output_size, input_size);
        EXPECT_EQ(converted.end, Outcome::converted);
        EXPECT_EQ(lower(converted.written), expected);
      }
    }
  }
}

// A template is matched, and the lines learnt before its repeats taken
// again, only where the buffer holds all of them: the padding after the
// buffered bytes is NUL bytes, which a template whose separators are NUL
// bytes matches. Here the reads end right after the digits "34" of an item
// that the next read ends with "5": its value is 0x345.
TEST(ConvertItems, MatchesTemplatesOnlyWhereTheBufferHoldsThem) {
  using namespace std::string_literals;
  const struct {
    std::string_view name;
    std::string before;  // what the first read brings, up to "\n0x34"
  } cases[] = {
      {"a template longer than what is buffered", "1,\n0x11\0"s},
      // Scanned, the items make a template be learnt at the next place.
      {"a template's lines taken again after eight scanned items",
       "1,\n0x11\0\n0x12\0"s + "0x123\0"s + "0x123\0"s + "0x123\0"s + "0x123\0"s + "0x123\0"s +
           "0x123\0"s + "0x123\0"s + "0x123\0"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = c.before + "\n0x345\0\n"s;
    const Converted converted = convert_reading_in_turn(text, {c.before.size() + 5, 64});
    EXPECT_EQ(converted.end, Outcome::converted);
    EXPECT_EQ(converted.written, items_by_the_general_scan(text));
  }
}

// The fast paths take what they can, and the tool's take() the rest: the
// first value, read before anything is buffered, the values of items that
// no template holds, the rest of a line after a template's text where the
// template fails, and those of learnt lines from their first item whose
// digits are no hex digits on.
TEST(ConvertItems, HandsTheToolWhatTheFastPathsLeave) {
  const struct {
    std::string_view text;
    std::string_view written;
  } cases[] = {
      {"0x0a,0x0b,c,0x1ab,", "0A,0b,0c,AB,"},
      {"\n0x0a,0x0b,\n0x0c,0x0d,\n0xgg,0xgg,\n0x0e,", "0A,0b,0c,0d,00,"},
      {"\n0x0a,0x0b,\n0x0c,0x b,\n", "0A,0b,0c,00,0B,"},
      {"1,\n0x0a,0x0b,\n0x0c,0x0d,\n", "01,0a,0b,0c,0d,"},
      // Only the bad digits' 0x100 tells this line from one of zeros.
      {"1,\n0x00,0x00,\n0x00,0x 1,\n", "01,00,00,00,00,01,\n"},
      // Where a line start matches the template's first items, those come
      // from the tables, and the scans read the rest.
      {"1,\n0x0a,0x0b,0x0c,\n0x0d,0x0e,0x0f;", "01,0a,0b,0c,0d,0e,\n0F,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Converted converted = convert(c.text);
    EXPECT_EQ(converted.end, Outcome::converted);
    EXPECT_EQ(converted.written, c.written);
  }
}

// A line of kMaxLineSize bytes fills a template to its last block, and is
// converted by the template in one go: a template whose blocks reach one
// block too far overwrites its own items, and leaves them to the tool.
TEST(ConvertItems, TakesALineThatFillsATemplateInOneGo) {
  const std::string text = full_template_line();
  Input input(text);
  std::string written;
  Output output(written);
  const auto take = [](HexValue value, Output::Cursor& out, int& on_line) {
    const std::array<char, 3>& item = kHexItems[value.bits & 0xffU];
    const char shown[4] = {'[', item[0], item[1], ']'};
    return out.put_item({shown, 4}, on_line) ? Outcome::converted : Outcome::write_failed;
  };
  EXPECT_EQ(convert_items<3>(input, output, kHexItems, kHexItems, take), Outcome::converted);
  ASSERT_TRUE(output.flush());
  // All by the templates learnt at the start and at the line starts.
  const std::string expected = six_to_a_line(full_template_line_values(), [](unsigned value) {
    return std::string(kHexItems[value].data(), 3);
  });
  EXPECT_EQ(written, expected);
}

// The same line, in a list for bitrows and inside an image for iconflip,
// read in one go or through a buffer that ends just before its last item:
// the values right after it and those at its start, where a template
// written or compared one block too far goes wrong, are converted alike.
TEST(ConvertItems, BothToolsConvertALineThatFillsATemplate) {
  const auto reversed_item = [](unsigned value) {
    constexpr std::string_view kHexDigits = "0123456789abcdef";
    const auto reversed = static_cast<std::size_t>(bit_transpose(static_cast<int>(value)));
    return std::string{'0', 'x', kHexDigits[reversed >> 4], kHexDigits[reversed & 15], ','};
  };
  const std::vector<unsigned> values = full_template_line_values();
  const struct {
    std::string text;
    Outcome (*convert)(Input&, Output&);
    std::string written;
  } cases[] = {
      {"#define w 48\n#define h 48\nstatic char b[] = {" + full_template_line() + "};\n",
       xbm_to_byte_list, six_to_a_line(values, reversed_item)},
      {full_template_line(), hex_list_to_rows, six_to_a_line(values, to_bin)},
  };
  for (const auto& c : cases) {
    for (const std::size_t buffer_size : {std::size_t{1} << 16, c.text.size() - 5}) {
      SCOPED_TRACE(c.text.substr(0, 10) + " " + std::to_string(buffer_size));
      EXPECT_EQ(convert_reading(FakeReads{c.text, {buffer_size}}, buffer_size, c.convert),
                std::pair(Outcome::converted, c.written));
    }
  }
}

TEST(ConvertItems, EndsWhereTheToolRefusesOrAWriteFails) {
  const Converted refused = convert("0x01,0xbad,0x02,");
  EXPECT_EQ(refused.end, Outcome::refused);
  EXPECT_EQ(refused.written, "01,");

  for (const std::string_view text : {"7,", "0x01,", "\n0x01,0x02,\n0x03,0x04,\n"}) {
    SCOPED_TRACE(text);
    Input input(text);
    Output output(failed_write, nullptr, 2);
    const auto take = [](HexValue, Output::Cursor& out, int& on_line) {
      return out.put_item("xx,", on_line) ? Outcome::converted : Outcome::write_failed;
    };
    EXPECT_EQ(convert_items<3>(input, output, kHexItems, kHexItems, take), Outcome::write_failed);
  }

  FakeReads failing{"0x01,0x02,", {4}, true};
  Input input = input_from(failing, 4);
  std::string written;
  Output output(written);
  const auto take = [](HexValue, Output::Cursor&, int&) { return Outcome::converted; };
  EXPECT_EQ(convert_items<3>(input, output, kHexItems, kHexItems, take), Outcome::read_failed);
}

}  // namespace
