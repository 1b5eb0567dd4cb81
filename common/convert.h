// Both tools' fastest path: a common line of the input converted straight
// into the output's items, two table loads and one store a value.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <optional>

#include "input.h"
#include "output.h"

// The item that each byte value becomes: a block of N bytes, of which a
// tool writes the first few, so that each is copied in one go.
template <std::size_t N>
using ItemTable = std::array<std::array<char, N>, 256>;

// Converts the common line ahead of in (see Input::Cursor::common_line):
// writes the item of each value, the first Size bytes of its block in
// items, and a line end after the sixth item on a line; on_line counts the
// items already on the line. When some digits are no hex digits, only the
// items before the first such are converted, and the rest are left to the
// general scan. False, with nothing read or written, when there is no
// common line ahead, out has no room for all of its items, or its first
// item has no hex digits: the items are then converted one at a time.
//
// Each tool calls it once, in its conversion loop, into which it is
// inlined: there the cursors' positions stay in registers.
template <std::size_t Size, std::size_t N>
[[gnu::always_inline]] inline bool convert_common_line(Input::Cursor& in, Output::Cursor& out,
                                                       const ItemTable<N>& items, int& on_line) {
  const std::optional<CommonLine> line = in.common_line();
  if (!line) return false;
  const std::size_t count = line->items();
  // The items are written ahead of the output's position, which moves
  // only once every digit has turned out to be one: until then a value
  // may be 0x100, which takes item 0 for the time being. Each item copies
  // a whole block of N bytes, and each line end is one more byte.
  char* const start = out.room_for(count * (Size + 1) + N);
  if (start == nullptr) return false;
  char* p = start;
  unsigned all_values = 0;  // or-ed together: over 0xff when any is
  const auto put = [&](std::size_t i) {
    const unsigned value = line->value(i);
    all_values |= value;
    std::memcpy(p, items[value & 0xffU].data(), N);
    p += Size;
  };
  // Whole output lines are unrolled, with no count of the items: all of
  // them when the line starts one, else those between the items up to the
  // end of the current output line and the items left over.
  constexpr auto kLine = static_cast<std::size_t>(kItemsPerLine);
  const auto whole_lines = [&](std::size_t i) {
    for (; i + kLine <= count; i += kLine) {
#pragma GCC unroll 6
      for (std::size_t k = 0; k < kLine; ++k) put(i + k);
      *p++ = '\n';
    }
    return i;
  };
  const auto items_on_line = static_cast<std::size_t>(on_line);
  if (on_line == 0 && count % kLine == 0) [[likely]] {
    whole_lines(0);
  } else {
    const std::size_t to_line_end = on_line == 0 ? 0 : std::min(count, kLine - items_on_line);
    std::size_t i = 0;
    for (; i < to_line_end; ++i) put(i);
    if (to_line_end > 0 && items_on_line + to_line_end == kLine) *p++ = '\n';
    for (i = whole_lines(i); i < count; ++i) put(i);
  }
  if (all_values > 0xffU) [[unlikely]] {
    // The items before the first bad one are already written where they
    // belong. Taking them keeps a line of bad digits from failing every
    // line start whose template reaches it.
    std::size_t good = 0;
    while (line->value(good) <= 0xffU) ++good;
    if (good == 0) return false;
    in.skip_items(*line, good);
    out.advance_to(start + good * Size + (items_on_line + good) / kLine);
    on_line = static_cast<int>((items_on_line + good) % kLine);
    return true;
  }
  in.skip(*line);
  out.advance_to(p);
  on_line = static_cast<int>((items_on_line + count) % kLine);
  return true;
}
