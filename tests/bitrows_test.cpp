#include "bitrows.h"

#include <gtest/gtest.h>

#include <vector>

#include "conversions.h"

namespace {

TEST(ToBin, GivesSixteenDigitsOrAllOfThem) {
  const std::pair<std::uint32_t, std::string_view> cases[] = {
      {0, "0000000000000000"},
      {1, "0000000000000001"},
      {2, "0000000000000010"},
      {5, "0000000000000101"},
      {6, "0000000000000110"},
      {0x12, "0000000000010010"},
      {0x8000, "1000000000000000"},
      {0xffff, "1111111111111111"},
      {0x10000, "10000000000000000"},
      {0xffffffff, "11111111111111111111111111111111"},  // -1
      {0xfffffff0, "11111111111111111111111111110000"},  // -0x10
  };
  for (const auto& [n, digits] : cases) EXPECT_EQ(to_bin(n), digits) << n;
}

// to_bin writes its digits directly; it must give what its digits, least
// significant first, give through transpose.
TEST(ToBin, AgreesWithTransposeOfTheDigitsLeastSignificantFirst) {
  std::vector<std::uint32_t> values;
  for (std::uint32_t n = 0; n <= 0x1ffff; ++n) values.push_back(n);
  for (const std::uint32_t n : {0x7fffffffU, 0x80000000U, 0xdeadbeefU, 0xffffffffU}) {
    values.push_back(n);
  }
  for (const std::uint32_t n : values) {
    std::string least_significant_first;
    std::uint32_t rest = n;
    do {
      least_significant_first += static_cast<char>('0' + (rest & 1U));
      rest >>= 1;
    } while (rest != 0);
    ASSERT_EQ(to_bin(n), transpose(least_significant_first)) << n;
  }
}

TEST(Transpose, ReversesThenFills) {
  EXPECT_EQ(transpose("0011"), "0000000000001100");
  EXPECT_EQ(transpose(""), "0000000000000000");
  EXPECT_EQ(transpose("10000000000000000"), "00000000000000001");
}

TEST(Fill16, FillsOnTheLeftToSixteen) {
  EXPECT_EQ(fill16(""), "0000000000000000");
  EXPECT_EQ(fill16("101"), "0000000000000101");
  EXPECT_EQ(fill16("1111000011110000"), "1111000011110000");
  EXPECT_EQ(fill16("11110000111100001"), "11110000111100001");
}

TEST(HexListToRows, RefusesAWideNumberAndKeepsWhatCameBefore) {
  Input hex_list("1,0x123456789,2,");
  std::string memory;
  Output rows(memory);
  EXPECT_EQ(hex_list_to_rows(hex_list, rows), Outcome::refused);
  ASSERT_TRUE(rows.flush());
  EXPECT_EQ(memory, "0000000000000001");
}

// An empty input whose read buffer cannot be had is a failed read.
TEST(HexListToRows, AnInputWithoutABufferIsAFailedRead) {
  FakeReads reads{""};
  Input hex_list = input_without_buffer(reads);
  std::string memory;
  Output rows(memory);
  EXPECT_EQ(hex_list_to_rows(hex_list, rows), Outcome::read_failed);
}

TEST(HexListToRows, AReadErrorAnywhereBeforeTheListEndsIsAFailure) {
  const std::string_view list = "1,0x22,3 z";
  const std::size_t first_no_number = list.find('z');  // the last byte the conversion needs
  for (std::size_t good = 0; good <= first_no_number; ++good) {
    SCOPED_TRACE(good);
    EXPECT_EQ(convert_failing_after(list, good, hex_list_to_rows).first, Outcome::read_failed);
  }
  EXPECT_EQ(convert_failing_after(list, first_no_number + 1, hex_list_to_rows),
            std::pair(Outcome::converted,
                      std::string("000000000000000100000000001000100000000000000011")));
}

}  // namespace

namespace {

// Items that the general scan reads stop at a failed write just as
// learnt lines do: when the buffer is handed on for an item (an 8-byte
// buffer takes no digits), or for the line end after six values that
// fill it exactly.
TEST(HexListToRows, AFailedWriteEndsTheConversionOnEveryPath) {
  const struct {
    std::string_view list;
    std::size_t buffer_size;
  } cases[] = {
      {"1,2,", 8},
      {"0x10000,", 8},
      {"0x01,0x02,", 8},
      {"1,2,3,4,5,6,7,", std::size_t{6} * 16},
      {"0x01,0x02,0x03,0x04,0x05,0x06,0x07,", std::size_t{6} * 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    Input hex_list(c.list);
    Output rows(failed_write, nullptr, c.buffer_size);
    EXPECT_EQ(hex_list_to_rows(hex_list, rows), Outcome::write_failed);
  }
}

// A terminal tells of the end of its input once and may then bring more,
// which the run must not wait for or read.
TEST(HexListToRows, NothingIsReadAfterTheEndOfTheInput) {
  FakeReads terminal{.text = "0x12", .after_end = "0x34,"};
  Input hex_list = input_from(terminal, 64);
  std::string memory;
  Output rows(memory);
  EXPECT_EQ(hex_list_to_rows(hex_list, rows), Outcome::converted);
  ASSERT_TRUE(rows.flush());
  EXPECT_EQ(memory, "0000000000010010");
  EXPECT_EQ(terminal.reads, 2);
}

}  // namespace
