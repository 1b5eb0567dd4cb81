#include "output.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(Output, KeepsOrderAcrossTheBufferAndLargeWrites) {
  std::string memory;
  Output out(memory);
  const std::string large(3 << 20, 'x');
  out.put("a");
  out.put(large);
  out.put("b");
  ASSERT_TRUE(out.flush());
  EXPECT_EQ(memory, "a" + large + "b");
}

// Keeps each write apart, in a std::vector<std::string>.
bool keep_write(void* writes, std::string_view bytes) {
  static_cast<std::vector<std::string>*>(writes)->emplace_back(bytes);
  return true;
}

// A buffer larger than its block hands on whole blocks, whatever the
// sizes of the puts and of the room asked for; only flush() hands on less.
TEST(Output, HandsOnWholeBlocks) {
  std::vector<std::string> writes;
  Output out(keep_write, &writes, 12, 8);
  std::string expected;
  {
    Output::Cursor cursor(out);
    for (const std::string_view bytes : {"abc", "defg", "hij", "klmnopqrstuvwxyz", "0", "12"}) {
      ASSERT_TRUE(cursor.put(bytes));
      expected += bytes;
    }
    for (const std::string_view bytes : {"3456", "789abcdefg"}) {
      char* const room = cursor.make_room(bytes.size());
      ASSERT_NE(room, nullptr);
      std::memcpy(room, bytes.data(), bytes.size());
      cursor.advance_to(room + bytes.size());
      expected += bytes;
    }
  }
  EXPECT_EQ(writes.size(), 4U);
  for (const std::string& write : writes) EXPECT_EQ(write.size(), 8U);
  ASSERT_TRUE(out.flush());
  std::string written;
  for (const std::string& write : writes) written += write;
  EXPECT_EQ(written, expected);
  EXPECT_EQ(writes.back(), "6789abcdefg");
}

// Room that the buffer has not got after what it holds is made by handing
// on all of that; room larger than the buffer is none.
TEST(Output, HandsOnAllForRoomPastTheBuffer) {
  std::vector<std::string> writes;
  Output out(keep_write, &writes, 12, 8);
  Output::Cursor cursor(out);
  ASSERT_TRUE(cursor.put("abcdefghi"));
  EXPECT_NE(cursor.make_room(12), nullptr);
  EXPECT_EQ(writes, (std::vector<std::string>{"abcdefgh", "i"}));
  EXPECT_EQ(cursor.make_room(13), nullptr);
}

}  // namespace
