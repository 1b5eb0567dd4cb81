#include "input.h"

#include <gtest/gtest.h>

#include <string>

#include "conversions.h"

namespace {

// The fast path takes "0xHH" and one separator that is no hex digit, after
// any white space, or nothing at all: whatever it leaves is for the
// general scan.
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
    {
      Input::Cursor in(input);
      EXPECT_EQ(in.common_item(), c.value);
    }
    EXPECT_EQ(rest(input), c.left);
  }
}

}  // namespace
