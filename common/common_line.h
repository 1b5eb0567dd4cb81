// Common lines: the fastest path of both tools. Nearly every line of an
// XBM file or a byte list is the line before it with other digits. The
// first such line is learnt as a line template; each later line is
// compared with it a block at a time, and its items are converted straight
// into the output, one table load and one store a value.
//
// A worked example. At a line start (white space ahead that holds a line
// end), the input
//
//     "\n 0x12, 0x34,\n 0xab, 0XcD,\n"
//
// is learnt: its first line, from its line end up to the white space that
// holds the next, is all common items, and so is the second, which has the
// same bytes but for the digits and the case of the x. Both go into one
// template of 26 bytes and 4 items; up to kMaxLineSize bytes of lines go
// in, so that they share the cost of one check. Its first 13 bytes:
//
//     offset     0  1  2  3  4  5  6  7  8  9 10 11 12
//     text      \n  _  0  x  1  2  ,  _  0  x  3  4  ,
//     mask      ff ff ff df 00 00 ff ff ff df 00 00 ff
//     expected  \n  _  0  X  -  -  ,  _  0  X  -  -  ,     (- is 00)
//     digits at           4                 10
//
// A line matches where (text & mask) == expected in every byte: the mask
// keeps all of each byte but the digits, which it drops, and the case bit
// (0x20) of each x; past the template's end it is 00 up to the end of the
// last block. So "\n 0xff, 0X00," matches; "\n 0x12,0x34," does not (byte
// 7 is no blank) and is read item by item, and the next line start learns
// again. A line that matches may still hold digits that are no hex
// digits, "\n 0x1g, 0x34,": the digit-pair table gives 0x100 for those,
// and only the items before the first of them are converted here.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "characters.h"
#include "input.h"
#include "output.h"

#if defined(__SSE2__) && !defined(BITMAP_TOOLS_PORTABLE_LINES)
#include <emmintrin.h>
#define BITMAP_TOOLS_SSE2_LINES 1
#endif

// The most bytes one template holds; and so the most items, every common
// item taking 5 bytes at least.
inline constexpr std::size_t kMaxLineSize = 512;
inline constexpr std::size_t kMaxLineItems = kMaxLineSize / kCommonItemSize;
// A line is compared in blocks: SSE2 registers where the compiler targets
// them, 8-byte words elsewhere.
#ifdef BITMAP_TOOLS_SSE2_LINES
inline constexpr std::size_t kLineBlock = 16;
#else
inline constexpr std::size_t kLineBlock = 8;
#endif
// The last block of a line that ends at the end of the buffer reaches
// into the padding, which is no line's byte.
static_assert(kInputPadding >= kLineBlock - 1);

// The lines learnt, as drawn above. Nothing is read of the arrays but
// what learn_line() has written: the first blocks of mask and expected,
// the first items of digits_at.
struct LineTemplate {
  std::size_t size = 0;  // in bytes; 0 until a line has been learnt
  std::size_t items = 0;
  std::size_t blocks = 0;
  alignas(16) std::array<char, kMaxLineSize> mask;
  alignas(16) std::array<char, kMaxLineSize> expected;
  std::array<std::uint16_t, kMaxLineItems> digits_at;
};

// Learns the line at start, and as many lines after it as have its shape
// and fit, as line_template, if all of it up to the white space that holds
// the next line end is common items. end is the end of the buffered input,
// which the padding follows. False, with line_template kept as it was,
// otherwise.
bool learn_line(LineTemplate& line_template, const char* start, const char* end);

// Whether the line at p is the template but for its digits; reads all of
// the template's blocks.
inline bool blocks_match(const char* p, const LineTemplate& line_template) {
  const std::size_t size = line_template.blocks * kLineBlock;
#ifdef BITMAP_TOOLS_SSE2_LINES
  __m128i differ = _mm_setzero_si128();
#pragma GCC unroll 4
  for (std::size_t i = 0; i < size; i += kLineBlock) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i mask =
        _mm_load_si128(reinterpret_cast<const __m128i*>(line_template.mask.data() + i));
    const __m128i expected =
        _mm_load_si128(reinterpret_cast<const __m128i*>(line_template.expected.data() + i));
    differ = _mm_or_si128(differ, _mm_xor_si128(_mm_and_si128(bytes, mask), expected));
  }
  return _mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) == 0xffff;
#else
  std::uint64_t differ = 0;
#pragma GCC unroll 4
  for (std::size_t i = 0; i < size; i += kLineBlock) {
    std::uint64_t bytes;
    std::uint64_t mask;
    std::uint64_t expected;
    std::memcpy(&bytes, p + i, kLineBlock);
    std::memcpy(&mask, line_template.mask.data() + i, kLineBlock);
    std::memcpy(&expected, line_template.expected.data() + i, kLineBlock);
    differ |= (bytes & mask) ^ expected;
  }
  return differ == 0;
#endif
}

// The value of the two hex digits that lie in memory as the 16-bit word
// index, whatever the byte order of the machine; 0x100 when either is no
// hex digit, which no byte value is.
inline constexpr std::array<std::uint16_t, 1 << 16> kHexPairs = [] {
  // Few steps for each entry, for compilers that count them.
  std::array<std::uint16_t, 1 << 16> table{};
  for (std::uint16_t& value : table) value = 0x100;
  constexpr std::string_view kHexDigits = "0123456789abcdefABCDEF";
  for (const char high : kHexDigits) {
    for (const char low : kHexDigits) {
      const auto index = std::bit_cast<std::uint16_t>(std::array<char, 2>{high, low});
      table[index] = static_cast<std::uint16_t>(hex_digit(high) << 4 | hex_digit(low));
    }
  }
  return table;
}();

// A common line ahead of a cursor, still unread: its text, which matches
// the template, as both are until the cursor moves on.
struct CommonLine {
  const char* text;
  const LineTemplate* line_template;

  std::size_t size() const { return line_template->size; }
  std::size_t items() const { return line_template->items; }
  // Where item i ends, after its two digits and its separator.
  std::size_t end_of_item(std::size_t i) const { return line_template->digits_at[i] + 3U; }
  // The value of item i; 0x100 when its digits are not both hex digits.
  unsigned value(std::size_t i) const {
    std::uint16_t digits;
    std::memcpy(&digits, text + line_template->digits_at[i], 2);
    return kHexPairs[digits];
  }
};

// Whether the white space at p holds a line end.
inline bool starts_line(const char* p) {
  for (; kCharClass[static_cast<unsigned char>(*p)] == kSpace; ++p) {
    if (*p == '\n') return true;
  }
  return false;
}

// The line ahead of in when it matches line_template, all of it in the
// buffer; at a line start that does not match, the line ahead is learnt
// first, if it can be. Nothing is read.
inline std::optional<CommonLine> common_line(const Input::Cursor& in, LineTemplate& line_template) {
  const char* const text = in.ahead();
  // Near the end of the buffer, where the lines learnt may not fit, the
  // items are read one by one up to the next refill: a template learnt
  // there would have to be short.
  if (line_template.size > in.buffered()) return std::nullopt;
  // A learnt line begins with its line end, unlike the white space
  // between the items of a line: most places fail at the first byte. The
  // empty template matches nothing, not even a NUL byte.
  if (line_template.items == 0 || *text != line_template.expected[0] ||
      !blocks_match(text, line_template)) {
    if (!starts_line(text) || !learn_line(line_template, text, text + in.buffered())) {
      return std::nullopt;
    }
  }
  return CommonLine{text, &line_template};
}

// The item that each byte value becomes: a block of BlockSize bytes, of
// which a tool writes the first ItemSize, so that each is copied in one go.
template <std::size_t BlockSize>
using ItemTable = std::array<std::array<char, BlockSize>, 256>;

// Converts the common line ahead of in: writes the item of each value and
// a line end after the sixth item on a line; on_line counts the items
// already on the line. When some digits are no hex digits, only the items
// before the first such are converted, and the rest are left to the
// general scan. False, with nothing read or written, when there is no
// common line ahead, out has no room for all of its items, or its first
// item has no hex digits: the items are then converted one at a time.
//
// Inlined into each tool's conversion loop, where the cursors' positions
// stay in registers.
template <std::size_t ItemSize, std::size_t BlockSize>
[[gnu::always_inline]] inline bool convert_common_line(Input::Cursor& in, Output::Cursor& out,
                                                       LineTemplate& line_template,
                                                       const ItemTable<BlockSize>& items,
                                                       int& on_line) {
  const std::optional<CommonLine> line = common_line(in, line_template);
  if (!line) return false;
  const std::size_t count = line->items();
  // The items are written ahead of the output's position, which moves
  // only once the digits have been checked: until then a value may be
  // 0x100, which takes item 0 for the time being. Each item copies a whole
  // block, and each line end is one more byte.
  char* const start = out.room_for(count * (ItemSize + 1) + BlockSize);
  if (start == nullptr) return false;
  char* p = start;
  unsigned all_values = 0;  // or-ed together: over 0xff when any is
  const auto put = [&](std::size_t i) {
    const unsigned value = line->value(i);
    all_values |= value;
    std::memcpy(p, items[value & 0xffU].data(), BlockSize);
    p += ItemSize;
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
  std::size_t taken = count;
  if (all_values > 0xffU) [[unlikely]] {
    // The items before the first bad one already stand where they belong.
    // Taking them keeps a line of bad digits from failing every line start
    // whose template reaches it.
    taken = 0;
    while (line->value(taken) <= 0xffU) ++taken;
    if (taken == 0) return false;
    p = start + taken * ItemSize + (items_on_line + taken) / kLine;
  }
  in.skip(taken == count ? line->size() : line->end_of_item(taken - 1));
  out.advance_to(p);
  on_line = static_cast<int>((items_on_line + taken) % kLine);
  return true;
}
