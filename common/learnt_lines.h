// Learnt lines: the fastest path of both tools. Nearly every line of an
// XBM file or a byte list is the line before it with other digits, or one
// of a few lines that take turns. The items ahead are learnt as a line
// template; each later stretch of text is compared with it a block at a
// time, and its items are converted straight into the output from tables,
// a load or two from them and one store a value.
//
// A worked example. The input
//
//     "\n 0x12, 0x34,\n 0xab, 0XcD,\n"
//
// is learnt from its first byte: its first line, up to the white space
// that holds the next line end, is all items that a template can hold,
// and so is the second, which has the same bytes but for the digits and
// the case of the x. Both go into one template of 26 bytes and 4 items; up
// to kMaxLineSize bytes of lines go in, so that they share the cost of one
// check. Its first 13 bytes:
//
//     offset     0  1  2  3  4  5  6  7  8  9 10 11 12
//     text      \n  _  0  x  1  2  ,  _  0  x  3  4  ,
//     mask      ff ff ff df 00 00 ff ff ff df 00 00 ff
//     expected  \n  _  0  X  -  -  ,  _  0  X  -  -  ,     (- is 00)
//     digits at           4                 10
//
// Text matches where (text & mask) == expected in every byte: the mask
// keeps all of each byte but the digits, which it drops, and the case bit
// (0x20) of each x; past the template's end it is 00 up to the end of the
// last block. So "\n 0xff, 0X00," matches; "\n 0x12,0x34," does not (byte
// 7 is no blank) and is learnt anew. Text that matches may still hold
// digits that are no hex digits, "\n 0x1g, 0x34,": the digit tables give
// kNoByte for those, and only the items before the first of them are
// converted here.
//
// The items a template holds: white space, an optional sign, an optional
// "0x" or "0X", one or two hex digits, or two after zeros, which the
// template holds as they are ("0x0ab," is "0xab," with one more fixed
// byte), and a separator that is no hex digit (nor an x after a lone
// digit, which would make "0x" a prefix). A
// template of items of two digits and no sign is converted by table
// copies; one whose items have no sign, by table copies after a look at
// each item's digit count; any other, out of line, by table copies after
// a look at each item's digit count and sign, or without the look where
// all are of two digits after a minus: "-0x12" is 0xffffffee, whose item
// the tool's table of negated bytes holds at 0xee.
//
// What is learnt: from a line start, lines that differ in shape one after
// the other until the first comes round again, so that lines that take
// turns (indented in turn, or ", " on every other line) share one
// template, and then as many repeats of them as fit; from the middle of a
// line, the rest of the line alone; text without line ends, up to
// kMaxLineSize bytes. Where the text has the shape of the lines learnt
// last, they are taken again without learning their items anew. A first
// line that the end of the buffer ends is left to the scans: its first
// items would match every line after the refill.
//
// Where: at a line start where the template fails from its first item
// on; in the middle of a line only where the template is empty or the
// scans have read kScansBeforeLearning items in a row. Where the text at a
// line start matches the template's first items, only those are taken,
// and nothing is learnt: the last line of an image, before its "};", or
// one with an odd item. An item in the middle of a line
// that the template does not match is often an odd one between lines of
// one shape, such as a wider number at the end of each line or a failing
// item, which the scans read, with the rest of its line, before the
// template matches again at the next line start.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "characters.h"
#include "input.h"
#include "outcome.h"
#include "output.h"
#include "scan.h"

#if defined(__SSE2__) && !defined(BITMAP_TOOLS_PORTABLE_LINES)
#include <emmintrin.h>
#define BITMAP_TOOLS_SSE2_LINES 1
#endif

// The most bytes one template holds; and so the most items, every item
// taking 2 bytes at least ("1,").
inline constexpr std::size_t kMaxLineSize = 512;
inline constexpr std::size_t kMaxLineItems = kMaxLineSize / 2;
// A template is compared in blocks: SSE2 registers where the compiler
// targets them, 8-byte words elsewhere.
#ifdef BITMAP_TOOLS_SSE2_LINES
inline constexpr std::size_t kLineBlock = 16;
#else
inline constexpr std::size_t kLineBlock = 8;
#endif
// The last block of a template that ends at the end of the buffer reaches
// into the padding, which no template's byte is.
static_assert(kInputPadding >= kLineBlock - 1);

// How many items the scans read in a row before the middle of a line may
// be learnt: text without line starts, or whose lines have changed shape.
inline constexpr int kScansBeforeLearning = 8;

// What an item of a template is beyond "two digits, no sign".
inline constexpr std::uint8_t kOneDigit = 1;
inline constexpr std::uint8_t kNegative = 2;

// What the items of a template are: all of two digits without a sign,
// which a tool's item table converts; any without a sign, which it
// converts too, at the cost of a look at each item's digit count; any,
// which it and the tool's table of negated bytes convert, at the cost of
// a look at each item's digit count and sign; or all of two digits after
// a minus ("-0x12,"), the usual items with signs, which they convert
// without the look.
enum class LineItems { two_digits, unsigned_digits, any, negative_two_digits };

// The lines learnt, as drawn above. Nothing is read of the arrays but
// what learn_lines() has written: the first blocks of mask and expected,
// the first items of digits_at and shapes.
struct LineTemplate {
  std::size_t size = 0;  // in bytes; 0 until a line has been learnt
  std::size_t items = 0;
  std::size_t blocks = 0;
  LineItems kind = LineItems::any;
  // The lines learnt before their repeats: bytes and items; 0 for none.
  std::size_t period = 0;
  std::size_t period_items = 0;
  // The end of the buffer at which a line was cut, where nothing is
  // learnt again before the next refill, which sets it back to nullptr.
  const char* cut_at = nullptr;
  // Where the template failed at a line start, how many of its first items
  // the text there matches all the same, to be taken as they are; 0 for
  // none.
  std::size_t matched = 0;
  alignas(16) std::array<char, kMaxLineSize> mask;
  alignas(16) std::array<char, kMaxLineSize> expected;
  std::array<std::uint16_t, kMaxLineItems> digits_at;
  std::array<std::uint8_t, kMaxLineItems> shapes;  // kOneDigit, kNegative
};

// Learns the items at start as line_template: the line there, up to the
// white space that holds the next line end ('\n' or '\r') or the first
// item that a template cannot hold; then the whole lines after it up to
// the first that has its shape again; then as many repeats of those as
// match and fit; or, where the text has the shape of the lines learnt
// before their repeats, those lines and repeats of them as they are. end
// is the end of the buffered input, which the padding
// follows. False, with line_template kept as it was, when the first item
// is none that a template holds; false, with line_template empty, when
// the end of the buffer ends the first line, which cut_at then tells.
bool learn_lines(LineTemplate& line_template, const char* start, const char* end);

// Whether the text at text, before end, holds a line end after the white
// space it starts with: a whole line.
bool holds_line_end(const char* text, const char* end);

// How many of line_template's first items the first size bytes of the
// text at text match whole; size is no more than the template's.
std::size_t items_matched(const char* text, const LineTemplate& line_template, std::size_t size);

// Whether the text at p is the template but for its digits; reads all of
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

// What digits that are no hex digits read as: no byte's value.
inline constexpr unsigned kNoByte = 0x100;

// The value of the two hex digits that lie in memory as the 16-bit word
// index, whatever the byte order of the machine; kNoByte when either is
// no hex digit.
inline constexpr std::array<std::uint16_t, 1 << 16> kHexPairs = [] {
  // Few steps for each entry, for compilers that count them.
  std::array<std::uint16_t, 1 << 16> table{};
  for (std::uint16_t& value : table) value = kNoByte;
  constexpr std::string_view kHexDigits = "0123456789abcdefABCDEF";
  for (const char high : kHexDigits) {
    for (const char low : kHexDigits) {
      const auto index = std::bit_cast<std::uint16_t>(std::array<char, 2>{high, low});
      table[index] = static_cast<std::uint16_t>(hex_digit(high) << 4 | hex_digit(low));
    }
  }
  return table;
}();

// The pair of a '0' and each character, as they lie in memory: an index of
// kHexPairs.
inline constexpr std::array<std::uint16_t, 256> kZeroAnd = [] {
  std::array<std::uint16_t, 256> table{};
  int c = 0;
  for (std::uint16_t& pair : table) {
    const std::array<char, 2> zero_and_c{'0', static_cast<char>(c)};
    pair = std::bit_cast<std::uint16_t>(zero_and_c);
    ++c;
  }
  return table;
}();

// Where item i of a template ends, after its digits and its separator.
inline std::size_t end_of_item(const LineTemplate& line_template, std::size_t i) {
  return line_template.digits_at[i] + ((line_template.shapes[i] & kOneDigit) != 0 ? 2U : 3U);
}

// The text ahead of a cursor that matches its template, still unread, as
// both are until the cursor moves on.
struct LearntLines {
  const char* text;
  const LineTemplate* line_template;

  std::size_t size() const { return line_template->size; }
  std::size_t items() const { return line_template->items; }
  std::size_t end_of_item(std::size_t i) const { return ::end_of_item(*line_template, i); }
  // The two digits of item i of two digits, as they lie in memory: an
  // index of kHexPairs and of a PairItemTable.
  std::uint16_t digits(std::size_t i) const {
    std::uint16_t both;
    std::memcpy(&both, text + line_template->digits_at[i], 2);
    return both;
  }
  // The same for item i of one or two digits, a lone digit as the pair of
  // a '0' and the digit, which has its value.
  std::uint16_t digit_pair(std::size_t i) const {
    if ((line_template->shapes[i] & kOneDigit) == 0) return digits(i);
    return kZeroAnd[static_cast<unsigned char>(text[line_template->digits_at[i]])];
  }
  // The value of item i of two digits; kNoByte when they are not both hex
  // digits.
  unsigned value(std::size_t i) const { return kHexPairs[digits(i)]; }
  // The value of item i of any shape, before its sign; kNoByte when its
  // digits are not all hex digits.
  unsigned any_value(std::size_t i) const { return kHexPairs[digit_pair(i)]; }
  bool negative(std::size_t i) const { return (line_template->shapes[i] & kNegative) != 0; }
};

// Whether the white space at p holds a line end.
inline bool starts_line(const char* p) {
  for (; kCharClass[static_cast<unsigned char>(*p)] == kSpace; ++p) {
    if (*p == '\n' || *p == '\r') return true;
  }
  return false;
}

// The text ahead of in when it matches line_template, all of it in the
// buffer; where it does not match, the items ahead are learnt first, if
// they can be: at a line start, where the template is empty, or anywhere
// when learn_anywhere allows. At a line start where the text matches the
// template's first items only, and learn_anywhere does not allow, empty,
// with their number in line_template.matched, and nothing learnt. Nothing
// is read.
inline std::optional<LearntLines> learnt_lines_ahead(const Input::Cursor& in,
                                                     LineTemplate& line_template,
                                                     bool learn_anywhere = true) {
  const char* const text = in.ahead();
  // A template learnt at a line start begins with its line end, unlike
  // the white space between the items of a line: most other places fail
  // at the first byte. The empty template matches nothing, not even a NUL
  // byte; nor does one longer than what is buffered, near the end of the
  // buffer, where a shorter one is learnt.
  if (line_template.items == 0 || line_template.size > in.buffered() ||
      (*text & line_template.mask[0]) != line_template.expected[0] ||
      !blocks_match(text, line_template)) {
    if ((!learn_anywhere && line_template.items != 0 && !starts_line(text)) ||
        in.end() == line_template.cut_at) {
      return std::nullopt;
    }
    // Where the text matches the first items, such as the last line of an
    // image, whose last item has another separator, or the lines before
    // the end of the buffer, those are taken as they are: learnt anew,
    // they would be taken once. A line that the end of the buffer cuts is
    // left to the scans, and the template kept for the lines after the
    // refill. Learnt anywhere, the scans have read a stretch of another
    // shape.
    if (!learn_anywhere && line_template.items != 0) {
      const bool ahead = line_template.size <= in.buffered();
      line_template.matched =
          items_matched(text, line_template, ahead ? line_template.size : in.buffered());
      if (line_template.matched != 0 || (!ahead && !holds_line_end(text, in.end()))) {
        return std::nullopt;
      }
    }
    if (!learn_lines(line_template, text, in.end())) return std::nullopt;
  }
  return LearntLines{text, &line_template};
}

// The item that each byte value becomes: a block of BlockSize bytes, of
// which a tool writes the first ItemSize, so that each is copied in one go;
// and a last one for kNoByte, which learnt lines copy for digits that are
// none before they know it, and never keep.
template <std::size_t BlockSize>
using ItemTable = std::array<std::array<char, BlockSize>, kNoByte + 1>;

// The item of every pair of characters, indexed as kHexPairs is, for a
// tool whose items are of 7 bytes at most: one table load a value, where
// kHexPairs and an ItemTable take two. The block of two hex digits holds
// the item of their value and ends in kPairOfDigits; that of any other
// pair is all zeros. 512 KiB, of which a run reads the few blocks of hex
// digits.
using PairItemTable = std::array<std::array<char, 8>, 1 << 16>;
inline constexpr char kPairOfDigits = 1;
// A tool without a PairItemTable.
struct NoPairItems {};

// The PairItemTable of a tool whose items of bytes, ItemSize bytes of
// each block, are items.
template <std::size_t ItemSize>
constexpr PairItemTable pair_items(const ItemTable<8>& items) {
  static_assert(ItemSize < 8, "the last byte of a block tells whether its pair is digits");
  PairItemTable table{};
  for (std::size_t index = 0; index < table.size(); ++index) {
    if (kHexPairs[index] == kNoByte) continue;
    table[index] = items[kHexPairs[index]];
    table[index][7] = kPairOfDigits;
  }
  return table;
}

// Writes count items at p, each with put(i), and a line end after the
// sixth item of each output line, items_on_line being those already on
// the current one. Whole output lines are unrolled, with no count of the
// items: all of them when the items start a line, else those between the
// items up to the end of the current output line and the items left over.
template <typename Put>
[[gnu::always_inline]] inline void put_in_lines(std::size_t count, std::size_t items_on_line,
                                                char*& p, Put& put) {
  constexpr auto kLine = static_cast<std::size_t>(kItemsPerLine);
  const auto whole_lines = [&](std::size_t i) {
    for (; i + kLine <= count; i += kLine) {
#pragma GCC unroll 6
      for (std::size_t k = 0; k < kLine; ++k) put(i + k);
      *p++ = '\n';
    }
    return i;
  };
  if (items_on_line == 0 && count % kLine == 0) [[likely]] {
    whole_lines(0);
  } else {
    const std::size_t to_line_end = items_on_line == 0 ? 0 : std::min(count, kLine - items_on_line);
    std::size_t i = 0;
    for (; i < to_line_end; ++i) put(i);
    if (to_line_end > 0 && items_on_line + to_line_end == kLine) *p++ = '\n';
    for (i = whole_lines(i); i < count; ++i) put(i);
  }
}

// Converts the unsigned items of lines, ahead of in: writes the item of each
// value and a line end after the sixth item on a line; on_line counts the
// items already on the line. When some digits are no hex digits, only the
// items before the first such are converted, and the rest are left to the
// scans. False, with nothing read or written, when out cannot have room
// for all of the items (see Output::Cursor::make_room()) or the first item
// has no hex digits.
//
// Inlined into each tool's conversion loop, where the cursors' positions
// stay in registers.
// Items is LineItems::two_digits or LineItems::unsigned_digits, the
// template's kind. The items come from pairs, where the tool has a
// PairItemTable, whose blocks are those of items.
template <std::size_t ItemSize, LineItems Items, std::size_t BlockSize,
          typename Pairs = NoPairItems>
[[gnu::always_inline]] inline bool convert_unsigned_items(Input::Cursor& in, Output::Cursor& out,
                                                          const LearntLines& lines,
                                                          const ItemTable<BlockSize>& items,
                                                          int& on_line, const Pairs& pairs = {}) {
  static_assert(BlockSize >= ItemSize &&
                (Items == LineItems::two_digits || Items == LineItems::unsigned_digits));
  constexpr bool kFromPairs = std::is_same_v<Pairs, PairItemTable>;
  static_assert(!kFromPairs || BlockSize == 8);
  // Item i's digits as a pair, an index of kHexPairs and of pairs; its
  // value.
  const auto pair_of = [&lines](std::size_t i) {
    return Items == LineItems::two_digits ? lines.digits(i) : lines.digit_pair(i);
  };
  const auto value_of = [&pair_of](std::size_t i) -> unsigned { return kHexPairs[pair_of(i)]; };
  const std::size_t count = lines.items();
  constexpr auto kLine = static_cast<std::size_t>(kItemsPerLine);
  const auto items_on_line = static_cast<std::size_t>(on_line);
  // The items are written ahead of the output's position, which moves
  // only once the digits have been checked: until then a value may be
  // kNoByte, which takes the table's last item. Each item copies a whole
  // block, of which the last reaches BlockSize - ItemSize bytes past the
  // last item; each line end is one more byte. When the last item ends a
  // line, its line end lies inside that reach, and one byte less would do:
  // the one byte of slack.
  const std::size_t need =
      count * ItemSize + (items_on_line + count) / kLine + (BlockSize - ItemSize);
  char* const start = out.make_room(need);
  if (start == nullptr) return false;
  char* p = start;
  bool all_bytes = true;
  if constexpr (kFromPairs) {
    // And-ed together: without kPairOfDigits when any pair is none.
    std::uint64_t all_bits = ~std::uint64_t{0};
    const auto put = [&](std::size_t i) {
      std::uint64_t block;
      std::memcpy(&block, pairs[pair_of(i)].data(), 8);
      all_bits &= block;
      std::memcpy(p, &block, 8);
      p += ItemSize;
    };
    put_in_lines(count, items_on_line, p, put);
    std::array<char, 8> all_blocks;
    std::memcpy(all_blocks.data(), &all_bits, 8);
    all_bytes = all_blocks[7] == kPairOfDigits;
  } else {
    unsigned all_values = 0;  // or-ed together: kNoByte or more when any is
    const auto put = [&](std::size_t i) {
      const unsigned value = value_of(i);
      all_values |= value;
      std::memcpy(p, items[value].data(), BlockSize);
      p += ItemSize;
    };
    put_in_lines(count, items_on_line, p, put);
    all_bytes = all_values < kNoByte;
  }
  std::size_t taken = count;
  if (!all_bytes) [[unlikely]] {
    // The items before the first bad one already stand where they belong.
    // Taking them keeps a line of bad digits from failing every place
    // whose template reaches it.
    taken = 0;
    while (value_of(taken) < kNoByte) ++taken;
    if (taken == 0) return false;
    // The output then ends after the last good item, and after the line
    // end that follows it when it ends an output line: one line end for
    // each kLine items from the start of the output line.
    p = start + taken * ItemSize + (items_on_line + taken) / kLine;
  }
  in.skip(taken == count ? lines.size() : lines.end_of_item(taken - 1));
  out.advance_to(p);
  on_line = static_cast<int>((items_on_line + taken) % kLine);
  return true;
}

// What write_items_out_of_line() has written: the first taken items, up
// to end; none when the first item's digits are no hex digits.
struct ItemsWritten {
  char* end;
  std::size_t taken;
};

// Writes the first count items of lines from start on, as
// convert_unsigned_items() does (items_on_line being the items already on
// the output line), up to the first item whose digits are no hex digits.
// Items is how to read them: LineItems::two_digits, LineItems::any, or
// LineItems::negative_two_digits. The item of each value after its sign
// comes from items where that is a byte, and from negated where it is a
// negated byte of 1 to 0xff, 0xffffff01 to 0xffffffff (the number's 32
// bits in two's complement), at its low byte: NegatedSize bytes of each of
// negated's blocks. "-0" is 0, a byte.
template <std::size_t ItemSize, LineItems Items, std::size_t NegatedSize, std::size_t BlockSize,
          std::size_t NegatedBlock>
[[gnu::always_inline]] inline ItemsWritten write_items(char* start, const LearntLines& lines,
                                                       std::size_t count,
                                                       const ItemTable<BlockSize>& items,
                                                       const ItemTable<NegatedBlock>& negated,
                                                       std::size_t items_on_line) {
  static_assert(Items != LineItems::unsigned_digits);
  constexpr auto kLine = static_cast<std::size_t>(kItemsPerLine);
  char* p = start;
  unsigned all_values = 0;  // or-ed together, before the signs: kNoByte or more when any is
  // The item of bits, the 32 bits of a value after its sign. Until the
  // digits have been checked, a value of kNoByte, negated or not, takes an
  // item for the time being.
  const auto put_signed = [&](std::uint32_t bits) {
    if constexpr (ItemSize == NegatedSize && BlockSize == NegatedBlock) {
      // One copy from either table: for a tool whose item of a negated
      // byte is that of its low byte, the same block.
      std::memcpy(p, (bits <= 0xffU ? items : negated)[bits & 0xffU].data(), BlockSize);
      p += ItemSize;
    } else if (bits > 0xffU) [[likely]] {
      std::memcpy(p, negated[bits & 0xffU].data(), NegatedBlock);
      p += NegatedSize;
    } else {
      std::memcpy(p, items[bits].data(), BlockSize);
      p += ItemSize;
    }
  };
  const auto put = [&](std::size_t i) {
    if constexpr (Items == LineItems::two_digits) {
      const unsigned value = lines.value(i);
      all_values |= value;
      std::memcpy(p, items[value].data(), BlockSize);
      p += ItemSize;
    } else if constexpr (Items == LineItems::negative_two_digits) {
      const unsigned value = lines.value(i);
      all_values |= value;
      put_signed(0U - value);
    } else {
      const unsigned value = lines.any_value(i);
      all_values |= value;
      put_signed(lines.negative(i) ? 0U - value : value);
    }
  };
  put_in_lines(count, items_on_line, p, put);
  if (all_values < kNoByte) [[likely]] {
    return {p, count};
  }
  // The items before the first bad one already stand where they belong,
  // and are taken, as convert_unsigned_items() takes them: the output ends
  // after the last of them, and after its line end where it ends an output
  // line, each of them NegatedSize bytes where its value is negated and
  // not 0, ItemSize where it is a byte.
  std::size_t taken = 0;
  while (lines.any_value(taken) < kNoByte) ++taken;
  p = start + (items_on_line + taken) / kLine;
  if constexpr (NegatedSize == ItemSize) {
    p += taken * ItemSize;
  } else {
    for (std::size_t i = 0; i < taken; ++i) {
      p += lines.negative(i) && lines.any_value(i) != 0 ? NegatedSize : ItemSize;
    }
  }
  return {p, taken};
}

// write_items() out of line, with registers of its own: inlined, its loop
// would share those of the conversion loop. lines is a copy, whose
// pointers no item written can alias. Items of one digit without a sign
// are read as any.
template <std::size_t ItemSize, std::size_t NegatedSize, std::size_t BlockSize,
          std::size_t NegatedBlock>
[[gnu::noinline]] ItemsWritten write_items_out_of_line(char* start, LearntLines lines,
                                                       std::size_t count,
                                                       const ItemTable<BlockSize>& items,
                                                       const ItemTable<NegatedBlock>& negated,
                                                       std::size_t items_on_line) {
  if (lines.line_template->kind == LineItems::two_digits) {
    return write_items<ItemSize, LineItems::two_digits, NegatedSize>(start, lines, count, items,
                                                                     negated, items_on_line);
  }
  if (lines.line_template->kind == LineItems::negative_two_digits) {
    return write_items<ItemSize, LineItems::negative_two_digits, NegatedSize>(
        start, lines, count, items, negated, items_on_line);
  }
  return write_items<ItemSize, LineItems::any, NegatedSize>(start, lines, count, items, negated,
                                                            items_on_line);
}

// Converts the first count items of lines, ahead of in, as
// convert_unsigned_items() does, through write_items_out_of_line(): those
// of templates with signs, and the first items of any template where the
// text matches no more. Into room for every item at the larger of ItemSize
// and NegatedSize, every line end, and the further that a block of either
// table reaches past its item. False, with nothing read or written, when
// out cannot have that room or the first item has no hex digits.
template <std::size_t ItemSize, std::size_t NegatedSize, std::size_t BlockSize,
          std::size_t NegatedBlock>
[[gnu::always_inline]] inline bool convert_items_out_of_line(Input::Cursor& in, Output::Cursor& out,
                                                             LearntLines lines, std::size_t count,
                                                             const ItemTable<BlockSize>& items,
                                                             const ItemTable<NegatedBlock>& negated,
                                                             int& on_line) {
  static_assert(BlockSize >= ItemSize && NegatedBlock >= NegatedSize);
  constexpr std::size_t kMostSize = std::max(ItemSize, NegatedSize);
  constexpr std::size_t kMostReach = std::max(BlockSize - ItemSize, NegatedBlock - NegatedSize);
  constexpr auto kLine = static_cast<std::size_t>(kItemsPerLine);
  const auto items_on_line = static_cast<std::size_t>(on_line);
  char* const start =
      out.make_room(count * kMostSize + (items_on_line + count) / kLine + kMostReach);
  if (start == nullptr) return false;
  const ItemsWritten written = write_items_out_of_line<ItemSize, NegatedSize>(
      start, lines, count, items, negated, items_on_line);
  if (written.taken == 0) return false;
  in.skip(written.taken == lines.items() ? lines.size() : lines.end_of_item(written.taken - 1));
  out.advance_to(written.end);
  on_line = static_cast<int>((items_on_line + written.taken) % kLine);
  return true;
}

// Converts the text ahead of in where it matches line_template, learning
// it first where it does not, or where it matches only the template's
// first items, those (see learnt_lines_ahead()): as
// convert_unsigned_items() or convert_items_out_of_line() do. False, with
// nothing read or written, when neither takes any item.
template <std::size_t ItemSize, std::size_t NegatedSize, std::size_t BlockSize,
          std::size_t NegatedBlock, typename Pairs>
[[gnu::always_inline]] inline bool convert_learnt_lines(Input::Cursor& in, Output::Cursor& out,
                                                        LineTemplate& line_template,
                                                        const ItemTable<BlockSize>& items,
                                                        const ItemTable<NegatedBlock>& negated,
                                                        const Pairs& pairs, int& on_line,
                                                        bool learn_anywhere) {
  const std::optional<LearntLines> lines = learnt_lines_ahead(in, line_template, learn_anywhere);
  if (!lines) {
    if (line_template.matched == 0) return false;
    // The template's first items, out of line whatever their kind: few,
    // and taken once.
    const std::size_t first = std::exchange(line_template.matched, 0);
    return convert_items_out_of_line<ItemSize, NegatedSize>(
        in, out, LearntLines{in.ahead(), &line_template}, first, items, negated, on_line);
  }
  if (line_template.kind == LineItems::two_digits) {
    return convert_unsigned_items<ItemSize, LineItems::two_digits>(in, out, *lines, items, on_line,
                                                                   pairs);
  }
  if (line_template.kind == LineItems::unsigned_digits) {
    return convert_unsigned_items<ItemSize, LineItems::unsigned_digits>(in, out, *lines, items,
                                                                        on_line, pairs);
  }
  return convert_items_out_of_line<ItemSize, NegatedSize>(in, out, *lines, lines->items(), items,
                                                          negated, on_line);
}
