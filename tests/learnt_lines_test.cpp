#include "learnt_lines.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "conversions.h"

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// Zeros before an item's last two digits are matched as they are, as the
// 0 of "0x" is; the x matches in either case.
TEST(LearnLines, KeepsTheZerosBeforeTwoDigits) {
  Input input("\n0x0012,\n");
  Input::Cursor in(input);
  LineTemplate line_template;
  ASSERT_TRUE(learn_lines(line_template, in.ahead(), in.end()));
  EXPECT_EQ(line_template.digits_at[0], 5U);
  EXPECT_EQ(std::string(line_template.mask.data(), 8), "\xff\xff\xdf\xff\xff\0\0\xff"s);
  EXPECT_EQ(std::string(line_template.expected.data(), 8), "\n0X00\0\0,"s);
}

// The example that opens learnt_lines.h, byte for byte.
TEST(LearnLines, LearnsTheWorkedExample) {
  Input input("\n 0x12, 0x34,\n 0xab, 0XcD,\n");
  Input::Cursor in(input);
  LineTemplate line_template;
  ASSERT_TRUE(learn_lines(line_template, in.ahead(), in.ahead() + in.buffered()));
  EXPECT_EQ(line_template.size, 26U);
  EXPECT_EQ(line_template.items, 4U);
  EXPECT_EQ(line_template.kind, LineItems::two_digits);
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

// A template holds items of one or two digits, or two after zeros, with or
// without a sign or "0x", up to the line end or the first item it cannot hold, then whole
// lines up to the first with the first line's shape, then repeats, as far
// as kMaxLineSize and the buffer reach; where the first item is none it
// can hold, the template is kept as it was.
TEST(LearnLines, LearnsTheItemsATemplateHolds) {
  const auto line_of = [](std::size_t items) {
    std::string line = "\n";
    for (std::size_t i = 0; i < items; ++i) line += "0x00,";
    return line;
  };
  const struct {
    std::string name;
    std::string text;
    std::size_t size;  // learnt, 0 for none
    std::size_t items;
    LineItems kind;
  } cases[] = {
      {"one item", "\n0x01,\n", 6, 1, LineItems::two_digits},
      {"a line of 511 bytes", line_of(102) + "\n", 511, 102, LineItems::two_digits},
      {"a line of 512 bytes", "\n " + line_of(102).substr(1) + "\n", 512, 102,
       LineItems::two_digits},
      {"a line too long for a template: what fits", line_of(103) + "\n", 511, 102,
       LineItems::two_digits},
      {"no 0x", "\n01,\n", 4, 1, LineItems::two_digits},
      {"one hex digit", "\n0x1,\n", 5, 1, LineItems::unsigned_digits},
      {"one hex digit without 0x", "\n1,\n", 3, 1, LineItems::unsigned_digits},
      {"a sign", "\n-0x01,\n", 7, 1, LineItems::negative_two_digits},
      {"a sign on one item of two", "\n-0x01,0x02,\n", 12, 2, LineItems::any},
      {"a sign on one digit", "\n-0x01,-0x2,\n", 12, 2, LineItems::any},
      {"a plus sign", "\n+0x01,\n", 7, 1, LineItems::two_digits},
      {"lines that take turns", "\n0x01,\n 0x02,\n0x03,\n 0x04,\n", 26, 4, LineItems::two_digits},
      {"a line that ends at an item it cannot hold", "\n0x01,0x123,\n0x01,0x02,\n", 6, 1,
       LineItems::two_digits},
      {"lines of 256 bytes, two in one", line_of(51) + line_of(51) + line_of(51) + "\n", 512, 102,
       LineItems::two_digits},
      {"a zero before two digits", "\n0x012,\n", 7, 1, LineItems::two_digits},
      {"zeros before two digits without 0x", "\n00012,\n", 7, 1, LineItems::two_digits},
      {"zeros before one digit", "\n-0x001,\n", 8, 1, LineItems::negative_two_digits},
      {"lines with and without a zero before two digits", "\n0x01,0x012,\n0x01,0x02,\n", 23, 4,
       LineItems::two_digits},
      {"a zero before two digits and a blank", "\n0x01a \n", 7, 1, LineItems::two_digits},
      {"three digits", "\n0x123,\n", 0, 0, LineItems::any},
      {"a digit before a zero", "\n0x1012,\n", 0, 0, LineItems::any},
      {"a separator that is a hex digit", "\n0x11a\n", 0, 0, LineItems::any},
      {"0x without a digit", "\n0x,\n", 0, 0, LineItems::any},
      {"a lone digit before an x", "\n1x\n", 0, 0, LineItems::any},
      {"a sign without digits", "\n- 1,\n", 0, 0, LineItems::any},
      {"the buffer's end at the separator", "\n0x01", 0, 0, LineItems::any},
      {"nothing but white space", "\n  \n", 0, 0, LineItems::any},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Input input(c.text);
    Input::Cursor in(input);
    LineTemplate line_template;
    line_template.size = 7;  // as if learnt before
    const bool learnt = learn_lines(line_template, in.ahead(), in.end());
    EXPECT_EQ(learnt, c.size > 0);
    EXPECT_EQ(line_template.size, learnt ? c.size : 7);
    if (learnt) {
      EXPECT_EQ(line_template.items, c.items);
      EXPECT_EQ(line_template.kind, c.kind);
    }
  }
}

// A first line that the end of the buffer ends, inside an item or after
// one, is left to the scans, with the template emptied, whether it starts
// a line or not: the refill may bring the rest of the line.
TEST(LearnLines, LeavesALineThatTheBufferCutsToTheScans) {
  for (const std::string_view text :
       {"\n0x01,0x0", "0x01,0x", "\n0x01, 0x02, -", "\n0x01, 0x02,"}) {
    SCOPED_TRACE(text);
    Input input(text);
    Input::Cursor in(input);
    LineTemplate line_template;
    line_template.size = line_template.items = 7;  // as if learnt before
    EXPECT_FALSE(learn_lines(line_template, in.ahead(), in.end()));
    EXPECT_EQ(line_template.items, 0U);
  }
  Input input("\n0x01, 0x02,\n");
  Input::Cursor in(input);
  LineTemplate line_template;
  EXPECT_TRUE(learn_lines(line_template, in.ahead(), in.end()));
  EXPECT_EQ(line_template.items, 2U);
}

// Where the conversion loops take learnt lines in text: the items taken
// by a template ("L" and their count) or one item by the scans ("-"), as
// learnt_lines_ahead() finds them, up to the end of the data.
std::string lines_taken(std::string_view text) {
  Input input(text);
  Input::Cursor in(input);
  LineTemplate line_template;
  std::string taken;
  for (;;) {
    if (const std::optional<LearntLines> lines = learnt_lines_ahead(in, line_template)) {
      taken += " L" + std::to_string(lines->items());
      in.skip(lines->size());
      continue;
    }
    std::optional<HexValue> value;
    if (!scan_buffered_item(in, value)) value = in.out_of_line(scan_item);
    if (!value) return taken;
    taken += " -";
  }
}

// Text is taken in one go only where it matches the template learnt
// before: the same bytes but for the digits and the case of each x.
// Anything else is learnt anew, or read by the scans where no template
// holds its first item.
TEST(LearntLinesAhead, TakesOnlyTextOfTheLearntShape) {
  const struct {
    std::string_view name;
    std::string text;
    std::string_view taken;
  } cases[] = {
      {"lines alike", "\n0x01,0x02,\n0x03,0x04,\n0x05,0x06,", " L6"},
      {"the case of an x", "\n0x01,0x02,\n0X03,0x04,", " L4"},
      {"the case of a digit", "\n0x0a,0x02,\n0x0B,0x04,", " L4"},
      {"digits that are none", "\n0x01,0x02,\n0xgg,0x04,", " L4"},
      {"lines of two shapes in turn", "\n0x01,0x02,\n0x03;0x04,\n0x05,0x06,\n0x07;0x08,", " L8"},
      {"line ends of CR LF", "\r\n0x01,0x02,\r\n0x03,0x04,", " L4"},
      {"lone CRs", "\r0x01,0x02,\r0x03,0x04,", " L4"},
      {"a 1 for the 0 of 0x", "\n0x01,0x02,\n1x03,0x04,", " L2 - L2"},
      {"an item no template holds", "\n0x01,0x02,\n0x123,0x04,\n0x05,0x06,", " L2 - L1 L2"},
      {"a digit where a zero was", "\n0x01,0x002,\n0x03,0x004,\n0x05,0x106,", " L4 L1 -"},
      {"all on one line", "0x01,0x02,0x03,0x04,", " L4"},
      // The shape learnt may be the start of a longer line, whose rest is
      // learnt anew.
      {"a longer line", "\n0x01,0x02,\n0x03,0x04,0x05,", " L4 L1"},
      {"bytes 8 apart that differ alike",
       "\n0x01,0x01,0x01,0x01,0x01,0x01,0x01,0x01,0x01,"
       "\n1x01,0x01,0x01,0x01,0x01,0x01,0x01,0x01,1x01,",
       " L9 - L8 - L1"},
      // Before any line is learnt, there is no shape to match, not even at
      // a NUL byte, which ends the data.
      {"nothing learnt yet", std::string("\0\n0x01,", 7), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Blanks after the text, so that no template reaches the end of the
    // buffer, where the scans read the items.
    EXPECT_EQ(lines_taken(c.text + "\n" + std::string(kMaxLineSize, ' ')), c.taken);
  }
}

// At a line start where the text matches the template's first items only,
// their number is told, and nothing is learnt; unless the scans have read
// enough to learn anywhere, when the line is learnt.
TEST(LearntLinesAhead, TellsTheFirstItemsThatALineStartMatches) {
  const std::string text =
      "\n0x01,0x02,\n0x03,0x04,\n0x05,0x06;\n0x07,0x08," + std::string(kMaxLineSize, ' ');
  for (const bool learn_anywhere : {false, true}) {
    SCOPED_TRACE(learn_anywhere);
    Input input(text);
    Input::Cursor in(input);
    LineTemplate line_template;
    const std::optional<LearntLines> lines = learnt_lines_ahead(in, line_template);
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(line_template.items, 4U);
    in.skip(lines->size());
    const std::optional<LearntLines> last = learnt_lines_ahead(in, line_template, learn_anywhere);
    EXPECT_EQ(last.has_value(), learn_anywhere);
    EXPECT_EQ(line_template.matched, learn_anywhere ? 0U : 1U);
    EXPECT_EQ(line_template.items, learn_anywhere ? 2U : 4U);
  }
}

// A table of items of 5 bytes in blocks of 8, as iconflip's.
constexpr ItemTable<8> kWideItems = [] {
  ItemTable<8> items{};
  for (std::size_t v = 0; v < kNoByte; ++v) {
    items[v] = {'<', kHexItems[v][0], kHexItems[v][1], '>', ',', '\0', '\0', '\0'};
  }
  return items;
}();

// What convert(in, out, lines) writes of the lines learnt from the start
// of text, with an output buffer of room bytes, or nothing when it
// converts nothing; and what it leaves unread. The lines learnt are of
// the kind given.
template <typename Convert>
std::pair<std::string, std::string> converted_with_room(const std::string& text, std::size_t room,
                                                        LineItems kind, Convert convert) {
  Input input(text);
  std::string written;
  Output output(written, room);
  LineTemplate line_template;
  {
    Input::Cursor in(input);
    Output::Cursor out(output);
    const std::optional<LearntLines> ahead = learnt_lines_ahead(in, line_template);
    EXPECT_TRUE(ahead.has_value());
    EXPECT_EQ(line_template.kind, kind);
    if (ahead) convert(in, out, *ahead);
  }
  EXPECT_TRUE(output.flush());
  return {written, rest(input)};
}

// kWideItems for each pair of hex digits.
constexpr PairItemTable kWidePairs = pair_items<5>(kWideItems);

// What convert_unsigned_items() writes of lines of the kind Items with an
// output buffer of room bytes, or nothing when it converts nothing, with
// the items from pairs where given; and what it leaves unread.
template <std::size_t ItemSize, LineItems Items = LineItems::two_digits, std::size_t BlockSize,
          typename Pairs = NoPairItems>
std::pair<std::string, std::string> converted_with_room(const std::string& lines, std::size_t room,
                                                        int on_line,
                                                        const ItemTable<BlockSize>& items,
                                                        const Pairs& pairs = {}) {
  return converted_with_room(
      lines, room, Items, [&](Input::Cursor& in, Output::Cursor& out, const LearntLines& ahead) {
        convert_unsigned_items<ItemSize, Items>(in, out, ahead, items, on_line, pairs);
      });
}

// The items of learnt lines are written ahead of the output's position,
// each a whole block, and a line end after each sixth: the room needed is
// every item and line end and the rest of the last item's block, which
// holds the last line end when the last item ends a line (one byte of
// slack). With one byte less, nothing is converted.
TEST(ConvertUnsignedItems, NeedsRoomForEveryItemLineEndAndTheLastBlock) {
  const auto lines_of = [](int items) {
    std::string lines = "\n";
    for (int i = 0; i < items; ++i) lines += "0x01,";
    return lines + "\n";
  };
  const struct {
    int items;
    int on_line;
    bool wide;
    std::size_t need;
    std::string_view written;
  } cases[] = {
      // 12 items of 3 bytes and 2 line ends, in blocks of 3: exact.
      {12, 0, false, 12 * 3 + 2, "01,01,01,01,01,01,\n01,01,01,01,01,01,\n"},
      // 3 items after 4 on the line: one line end.
      {3, 4, false, 3 * 3 + 1, "01,01,\n01,"},
      // 7 items of 5 bytes and a line end, and the 3 bytes of the last
      // block past its item: exact.
      {7, 0, true, 7 * 5 + 1 + 3, "<01>,<01>,<01>,<01>,<01>,<01>,\n<01>,"},
      // The last item ends the line, whose line end lies in its block:
      // the one byte of slack.
      {6, 0, true, 6 * 5 + 1 + 3, "<01>,<01>,<01>,<01>,<01>,<01>,\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.items) + " " + std::to_string(c.on_line));
    const std::string lines = lines_of(c.items);
    for (const std::size_t room : {c.need, c.need - 1}) {
      SCOPED_TRACE(room);
      const std::string written =
          c.wide ? converted_with_room<5>(lines, room, c.on_line, kWideItems).first
                 : converted_with_room<3>(lines, room, c.on_line, kHexItems).first;
      EXPECT_EQ(written, room == c.need ? c.written : "");
      if (c.wide) {
        EXPECT_EQ(converted_with_room<5>(lines, room, c.on_line, kWideItems, kWidePairs).first,
                  written);
      }
    }
  }
}

// A pair table holds, for each pair of characters as they lie in memory,
// the item of their value where both are hex digits, and nothing that
// passes for one where either is not: what kHexPairs and the items give.
TEST(PairItems, HoldTheItemsOfHexPairsAndNoneOfAnyOtherPair) {
  int digit_pairs = 0;
  for (unsigned index = 0; index < kWidePairs.size(); ++index) {
    const unsigned value = kHexPairs[index];
    std::array<char, 8> expected{};
    if (value < kNoByte) {
      expected = kWideItems[value];
      expected[7] = kPairOfDigits;
      ++digit_pairs;
    }
    ASSERT_EQ(kWidePairs[index], expected) << index;
  }
  EXPECT_EQ(digit_pairs, 22 * 22);
  std::uint16_t index;
  std::memcpy(&index, "fA", 2);
  EXPECT_EQ(std::string(kWidePairs[index].data(), 5), "<fa>,");
}

// Items from a pair table are those from the item table, up to the first
// item whose digits are no hex digits, whichever of them that is: that
// item and the rest are left unread, from the line end before it where it
// starts a line. A lone digit's item is that of the pair of a '0' and the
// digit.
TEST(ConvertUnsignedItems, TakesThePairsItemsUpToTheFirstThatIsNoDigits) {
  constexpr LineItems kTwo = LineItems::two_digits;
  constexpr LineItems kUnsigned = LineItems::unsigned_digits;
  const struct {
    std::string_view lines;
    LineItems kind;
    std::string_view written;
    std::string_view rest;
  } cases[] = {
      {"\n0x01,0xFe,0xa9,\n0x00,0xff,0x7f,\n", kTwo, "<01>,<fe>,<a9>,<00>,<ff>,<7f>,\n", "\n"},
      {"\n0x01,0x02,0x03,\n0x04,0xg5,0x06,\n", kTwo, "<01>,<02>,<03>,<04>,", "0xg5,0x06,\n"},
      {"\n0x01,0x02,0x03,\n0x04,0x5g,0x06,\n", kTwo, "<01>,<02>,<03>,<04>,", "0x5g,0x06,\n"},
      {"\n0x01,0x02,0x03,\n0x04,0x05,0x\xff\xff,\n", kTwo, "<01>,<02>,<03>,<04>,<05>,",
       "0x\xff\xff,\n"},
      {"\n0x01,0x02,0x03,\n0x04,0x05,0x0\0,\n"sv, kTwo, "<01>,<02>,<03>,<04>,<05>,", "0x0\0,\n"sv},
      {"\n0x01,0x02,0x03,\n0x 4,0x05,0x06,\n", kTwo, "<01>,<02>,<03>,", "\n0x 4,0x05,0x06,\n"},
      // Lone digits, alone or among items of two.
      {"\n0x1,0xF,0xa,\n0x0,0x9,0xf,\n", kUnsigned, "<01>,<0f>,<0a>,<00>,<09>,<0f>,\n", "\n"},
      {"\n0x1,0x2e,0xB,\n0xc0,0x0,0x7,\n", kUnsigned, "<01>,<2e>,<0b>,<c0>,<00>,<07>,\n", "\n"},
      {"\n0x1,0x2,0x3,\n0x4,0xg,0x6,\n", kUnsigned, "<01>,<02>,<03>,<04>,", "0xg,0x6,\n"},
      {"\n0x1,0x2,0x3,\n0x4,0x\xff,0x6,\n", kUnsigned, "<01>,<02>,<03>,<04>,", "0x\xff,0x6,\n"},
      {"\n0x1,0x2,0x3,\n0x4,0x5,0x\0,\n"sv, kUnsigned, "<01>,<02>,<03>,<04>,<05>,", "0x\0,\n"sv},
      {"\n0x1,0x2,0x3,\n0x 4,0x5,0x6,\n", kUnsigned, "<01>,<02>,<03>,", "\n0x 4,0x5,0x6,\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    const std::string lines(c.lines);
    // With the pair table, and without it.
    const auto converted = [&](const auto&... pairs) {
      return c.kind == kTwo
                 ? converted_with_room<5, kTwo>(lines, 1 << 10, 0, kWideItems, pairs...)
                 : converted_with_room<5, kUnsigned>(lines, 1 << 10, 0, kWideItems, pairs...);
    };
    const auto from_pairs = converted(kWidePairs);
    EXPECT_EQ(from_pairs, std::pair(std::string(c.written), std::string(c.rest)));
    EXPECT_EQ(from_pairs, converted());
  }
}

// What convert_items_out_of_line() writes of lines with signs, of the
// kind given, with an output buffer of room bytes, the items of bytes from
// kHexItems and those of negated bytes from kWideItems, or nothing when it
// converts nothing; and what it leaves unread.
std::pair<std::string, std::string> converted_signed_with_room(const std::string& lines,
                                                               std::size_t room, int on_line,
                                                               LineItems kind) {
  return converted_with_room(lines, room, kind,
                             [&](Input::Cursor& in, Output::Cursor& out, const LearntLines& ahead) {
                               convert_items_out_of_line<3, 5>(in, out, ahead, ahead.items(),
                                                               kHexItems, kWideItems, on_line);
                             });
}

// Items with signs, of either kind, take the larger items of negated
// bytes, but -0 and the items without a sign those of bytes: the room needed is every item at
// the larger size, every line end and the further reach of a block past
// its item, and where digits are no hex digits, the output ends after the
// items before them, whatever their sizes.
TEST(ConvertItemsOutOfLine, TakesTheItemsOfNegatedBytesAndOfBytes) {
  const struct {
    std::string_view lines;
    LineItems kind;
    int on_line;
    std::size_t need;
    std::string_view written;
    std::string_view rest;
  } cases[] = {
      // 4 items of at most 5 bytes, and the 3 bytes of a block past its
      // item: exact.
      {"\n-0x01,-0x00,0x02,-0x1,\n", LineItems::any, 0, 4 * 5 + 3, "<ff>,00,02,<ff>,", "\n"},
      // 6 items after 3 on the line: one line end.
      {"\n-0x80,+0x7f,-0x00,-0xff,0x0f,-0xf,\n", LineItems::any, 3, 6 * 5 + 1 + 3,
       "<80>,7f,00,\n<01>,0f,<f1>,", "\n"},
      // Two lines, the last item of the second with a digit that is none:
      // the output ends after the seventh item, and the line end after the
      // sixth.
      {"\n-0x01,-0x00,0x02,-0x03,\n-0x04,-0x00,0x06,-0x0g,\n", LineItems::any, 0, 8 * 5 + 1 + 3,
       "<ff>,00,02,<fd>,<fc>,00,\n06,", "-0x0g,\n"},
      // All of two digits after a minus, -0 among them, and a digit that
      // is none in the fifth.
      {"\n-0x01,-0x00,-0xff,\n-0x80,-0x7g,-0x02,\n", LineItems::negative_two_digits, 0,
       6 * 5 + 1 + 3, "<ff>,00,<01>,<80>,", "-0x7g,-0x02,\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    const std::string lines(c.lines);
    EXPECT_EQ(converted_signed_with_room(lines, c.need, c.on_line, c.kind),
              std::pair(std::string(c.written), std::string(c.rest)));
    EXPECT_EQ(converted_signed_with_room(lines, c.need - 1, c.on_line, c.kind),
              std::pair(std::string(), lines));
  }
}

}  // namespace
