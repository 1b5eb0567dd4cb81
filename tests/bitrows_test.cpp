#include "bitrows.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_input.h"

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
  EXPECT_EQ(hex_list_to_rows(hex_list, rows), RowsOutcome::not_32_bit);
  ASSERT_TRUE(rows.flush());
  EXPECT_EQ(memory, "0000000000000001");
}

TEST(HexListToRows, AReadErrorAnywhereBeforeTheListEndsIsAFailure) {
  const std::string_view list = "1,0x22,3 z";
  const std::size_t first_no_number = list.find('z');  // the last byte the conversion needs
  for (std::size_t good = 0; good <= first_no_number; ++good) {
    SCOPED_TRACE(good);
    EXPECT_EQ(convert_failing_after(list, good, hex_list_to_rows).first, RowsOutcome::read_failed);
  }
  EXPECT_EQ(convert_failing_after(list, first_no_number + 1, hex_list_to_rows),
            std::pair(RowsOutcome::converted,
                      std::string("000000000000000100000000001000100000000000000011")));
}

}  // namespace
