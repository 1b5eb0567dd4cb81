// Both tools' fastest path: a common line of the input converted straight
// into the output's items, two table loads and one store a value.
#pragma once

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

// Converts the common line ahead of in (see Input::Cursor::common_line)
// when all of its digits are hex digits and out has room for all of its
// items: writes the item of each value, the first Size bytes of its block
// in items, and a line end after the sixth item on a line; on_line counts
// the items already on the line. False, with nothing read or written,
// otherwise: the items are then converted one at a time.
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
  // may be 0x100, which takes item 0 for the time being.
  char* p = out.room_for(count * (Size + 1) + N);
  if (p == nullptr) return false;
  unsigned all_values = 0;  // or-ed together: over 0xff when any is
  const auto put = [&](std::size_t i) {
    const unsigned value = line->value(i);
    all_values |= value;
    std::memcpy(p, items[value & 0xffU].data(), N);
    p += Size;
  };
  int now_on_line = on_line;
  if (on_line == 0 && count % kItemsPerLine == 0) {
    // Whole output lines: unrolled, with no count of the items.
    for (std::size_t i = 0; i < count; i += kItemsPerLine) {
#pragma GCC unroll 6
      for (std::size_t k = 0; k < kItemsPerLine; ++k) put(i + k);
      *p++ = '\n';
    }
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      put(i);
      if (++now_on_line == kItemsPerLine) {
        *p++ = '\n';
        now_on_line = 0;
      }
    }
  }
  if (all_values > 0xffU) return false;
  in.skip(*line);
  out.advance_to(p);
  on_line = now_on_line;
  return true;
}
