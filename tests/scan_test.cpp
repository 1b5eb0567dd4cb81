/*
 * Tables of short texts run through the hex, item, decimal and word scanners, and each result is
 * compared with an expected value and with what rest() finds unread. The second check matters as
 * much as the first, because successive scans share one Input and each starts where the last
 * stopped. The buffered scan has no expected values of its own: scan_item() on a second Input over
 * the same text supplies them.
 */
#include "scan.h"

#include <gtest/gtest.h>

#include <climits>

#include "conversions.h"

namespace {

struct HexCase {
  std::string_view text;
  // The low 32 bits, negated modulo 2^32 after a minus sign: -0x10 gives 0xfffffff0, and
  // 0x1234567890 keeps 0x34567890. Empty where no digit is found, though a bare 0x counts as 0.
  std::optional<std::uint32_t> bits;
  // Compared only when there is a value, so the false in the rows without one is a filler.
  bool fits_32_bits;
  std::string_view left;
};

TEST(ScanHex, ReadsWhatAHexConversionReads) {
  const HexCase cases[] = {
      {"1f,", 0x1f, true, ","},
      {"0x1F,", 0x1f, true, ","},
      {"0XaB}", 0xab, true, "}"},
      {" \t\n\v\f\r7 ", 7, true, " "},
      {"+12", 0x12, true, ""},
      {"-1", 0xffffffff, true, ""},
      {"-0x10", 0xfffffff0, true, ""},
      {"0x", 0, true, ""},  // no digit after the prefix: 0
      {"0xg", 0, true, "g"},
      {"0x-1,", 0, true, "-1,"},  // the sign after the prefix is no part of the number
      {"0xx5,", 0, true, "x5,"},
      {"-0x,", 0, true, ","},
      {"00000000ffffffff", 0xffffffff, true, ""},  // leading zeros are not significant
      {"0x100000000", 0, false, ""},
      {"0x1234567890,", 0x34567890, false, ","},
      {"x1", std::nullopt, false, "x1"},
      {"-,", std::nullopt, false, ","},  // the sign is read all the same
      {"+ 1", std::nullopt, false, " 1"},
      {"", std::nullopt, false, ""},
      {"}", std::nullopt, false, "}"},
  };
  for (const HexCase& c : cases) {
    SCOPED_TRACE(c.text);
    Input in(c.text);
    const std::optional<HexValue> value = scan_hex(in);
    // Stops the test on a mismatch, so that c.bits is not dereferenced empty below.
    ASSERT_EQ(value.has_value(), c.bits.has_value());
    if (value) {
      EXPECT_EQ(value->bits, *c.bits);
      EXPECT_EQ(value->fits_32_bits, c.fits_32_bits);
    }
    EXPECT_EQ(rest(in), c.left);
  }
}

TEST(ScanItem, TakesExactlyOneSeparatorWhateverItIs) {
  Input blank_then_comma("1 ,2");
  ASSERT_TRUE(scan_item(blank_then_comma).has_value());
  EXPECT_EQ(rest(blank_then_comma), ",2");

  // A prefix without a digit is 0, and what follows it the separator.
  Input bare_prefix("0x-1,0xx5,");
  // The calls take "0x-", "1,", "0xx" and "5,": the sign and the second x each serve as a
  // separator.
  for (const std::uint32_t expected : {0U, 1U, 0U, 5U}) {
    const std::optional<HexValue> item = scan_item(bare_prefix);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->bits, expected);
  }
  EXPECT_EQ(rest(bare_prefix), "");

  Input number_at_the_end("5");
  ASSERT_EQ(scan_item(number_at_the_end)->bits, 5U);
  EXPECT_EQ(rest(number_at_the_end), "");
}

// The scan over buffered bytes takes what scan_item() takes, wherever the
// buffer decides it; where the buffer ends before the scan stops, nothing.
TEST(ScanBufferedItem, TakesWhatScanItemTakesWhereTheBufferDecidesIt) {
  const struct {
    std::string_view text;
    // False where the text ends while more bytes could still change the item: 0x1f might go on
    // with another digit, but 0x1f2, cannot.
    bool decided;
  } cases[] = {
      {"0x1f,0x02", true},
      {"0X1F;", true},
      {"\n   0xab, 0x01", true},
      {" \t\v\f\r0x00\t", true},
      {"0x1f2,", true},
      {"1f,", true},
      {"+0x1f,", true},
      {"-0x1f,", true},
      {"0x,", true},
      {"-,", true},
      {"x1f,", true},
      {"}", true},
      {std::string_view("\0,", 2), true},
      {"0x123456789,", true},
      {"0x1f", false},
      {"0x", false},
      {"0", false},
      {"-", false},
      {"  ", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Input buffered(c.text);
    std::optional<HexValue> value;
    {
      // The inner block ends this cursor before rest() opens another on the same Input.
      Input::Cursor in(buffered);
      EXPECT_EQ(scan_buffered_item(in, value), c.decided);
    }
    if (!c.decided) {
      // An undecided scan consumes nothing, not even leading white space.
      EXPECT_EQ(rest(buffered), c.text);
      continue;
    }
    Input general(c.text);
    const std::optional<HexValue> expected = scan_item(general);
    ASSERT_EQ(value.has_value(), expected.has_value());
    if (value) {
      EXPECT_EQ(value->bits, expected->bits);
      EXPECT_EQ(value->fits_32_bits, expected->fits_32_bits);
    }
    EXPECT_EQ(rest(buffered), rest(general));
  }
}

TEST(ScanDecimal, ClampsToIntAndSplitsLikeAFormattedScan) {
  struct Case {
    std::string_view text;
    std::optional<int> value;
    std::string_view left;
  };
  // Digits are decimal even after a leading 0, so 048 is 48 and 0x30 stops at the x. A sign with
  // no digit after it is still consumed.
  const Case cases[] = {
      {"48abc", 48, "abc"},
      {"+48", 48, ""},
      {"048", 48, ""},
      {"-7 ", -7, " "},
      {"0x30", 0, "x30"},
      {"4294967344", INT_MAX, ""},  // would wrap to 48 in an int
      {"99999999999999999999", INT_MAX, ""},
      {"-2147483648", INT_MIN, ""},
      {"-99999999999", INT_MIN, ""},
      {"abc", std::nullopt, "abc"},
      {"-x", std::nullopt, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Input in(c.text);
    EXPECT_EQ(scan_decimal(in), c.value);
    EXPECT_EQ(rest(in), c.left);
  }
}

TEST(SkipWord, SkipsSpaceThenOneWord) {
  Input in("  #define\tname 48");
  EXPECT_TRUE(skip_word(in));
  // The white space after the word stays unread for the next scan.
  EXPECT_EQ(rest(in), "\tname 48");

  Input blank(" \n ");
  EXPECT_FALSE(skip_word(blank));

  // Wherever the reads end, in white space or in a word.
  for (const std::size_t size : {1, 2, 3}) {
    SCOPED_TRACE(size);
    // The same size goes to the reads and to the buffer, so at 1 each byte is a boundary.
    FakeReads reads{"  #define\t\nname 48", {size}};
    Input header = input_from(reads, size);
    EXPECT_TRUE(skip_word(header));
    EXPECT_TRUE(skip_word(header));
    EXPECT_EQ(scan_decimal(header), 48);
    // After two words and the number nothing is left, and that is reported as no word.
    EXPECT_FALSE(skip_word(header));
  }
}

}  // namespace
