#include "input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "conversions.h"

namespace {

using namespace std::string_literals;

// Everything a cursor reads, up to the end of the input.
std::string read_all(Input& input) {
  Input::Cursor in(input);
  std::string text;
  for (int c = in.get(); c != EOF; c = in.get()) text += static_cast<char>(c);
  return text;
}

// Each refill takes what one read brings, into the same buffer, and the
// bytes come out in order whatever the sizes of the reads.
TEST(Input, RefillsFromEachReadInTurn) {
  const std::string text = "0x01,\n0x02, 0x03 \xff\x80\x00z"s;
  for (const std::size_t buffer_size : {std::size_t{1}, std::size_t{4}, std::size_t{64}}) {
    SCOPED_TRACE(buffer_size);
    FakeReads reads{text, {1, 3, 2}};
    Input input = input_from(reads, buffer_size);
    EXPECT_EQ(read_all(input), text);
    EXPECT_FALSE(input.failed());
    EXPECT_EQ(input.unread(), 0U);
  }
}

// What a read brings is read before the next read is asked for: input from
// a pipe is taken as it comes.
TEST(Input, AsksForNoReadBeforeItNeedsOne) {
  FakeReads reads{"abcdef", {2}};
  Input input = input_from(reads, 16);
  Input::Cursor in(input);
  EXPECT_EQ(reads.reads, 0);
  EXPECT_EQ(in.get(), 'a');
  EXPECT_EQ(reads.reads, 1);
  EXPECT_EQ(in.get(), 'b');
  EXPECT_EQ(in.buffered(), 0U);
  EXPECT_EQ(reads.reads, 1);
  EXPECT_EQ(in.peek(), 'c');
  EXPECT_EQ(reads.reads, 2);
}

// After the end, every read of the cursor is the end again, and the source
// is not asked once more, even where it would bring more (a terminal).
TEST(Input, StaysAtTheEndOnceReached) {
  FakeReads terminal{.text = "ab", .after_end = "cd"};
  Input input = input_from(terminal, 16);
  EXPECT_EQ(read_all(input), "ab");
  const int reads = terminal.reads;
  Input::Cursor in(input);
  EXPECT_EQ(in.peek(), EOF);
  EXPECT_EQ(in.get(), EOF);
  EXPECT_EQ(terminal.reads, reads);
  EXPECT_FALSE(input.failed());
}

// A failed read ends the input like its end, and is remembered.
TEST(Input, AFailedReadIsTheEndAndIsRemembered) {
  FakeReads failing{"abc", {2}, true};
  Input input = input_from(failing, 16);
  EXPECT_EQ(read_all(input), "abc");
  EXPECT_TRUE(input.failed());
  const int reads = failing.reads;
  EXPECT_EQ(read_all(input), "");
  EXPECT_EQ(failing.reads, reads);
}

// Without memory for its buffer, an Input reads as empty and failed, and
// never asks its source.
TEST(Input, WithoutABufferIsEmptyAndFailed) {
  FakeReads reads{"0x01,"};
  Input input = input_from(reads, SIZE_MAX - kInputPadding);
  EXPECT_TRUE(input.failed());
  EXPECT_EQ(read_all(input), "");
  EXPECT_EQ(reads.reads, 0);
}

// The bytes after those buffered are padding, which no scan goes on over.
TEST(Input, PadsWhatItHolds) {
  FakeReads reads{"0x1", {3}};
  Input input = input_from(reads, 8);
  Input::Cursor in(input);
  ASSERT_EQ(in.peek(), '0');
  ASSERT_EQ(in.buffered(), 3U);
  EXPECT_EQ(in.end(), in.ahead() + 3);
  for (std::size_t i = 0; i < kInputPadding; ++i) EXPECT_EQ(in.end()[i], kPaddingByte) << i;
}

}  // namespace
