// The input buffer, its read cursor, and the fast paths that read the
// common lines and items of real files without the general scan.
//
// The fast paths look further ahead than a formatted scan would, but only
// at what is already buffered, and take a line or an item only where the
// general scan (scan.h) would take the very same characters.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "buffer.h"
#include "hex.h"

#if defined(__SSE2__) && !defined(BITMAP_TOOLS_PORTABLE_LINES)
#include <emmintrin.h>
#define BITMAP_TOOLS_SSE2_LINES 1
#endif

// The read buffer stays small enough to sit in the processor's cache
// between the read that fills it and the scan that empties it.
inline constexpr std::size_t kReadBufferSize = 1 << 16;
// "0xHH" and the separator after it: the shape that Input::Cursor's fast
// path reads, see common_item().
inline constexpr std::size_t kCommonItemSize = 5;

// A common line, which the line fast path reads in one go: at most this
// many items and bytes. Room for several lines of a file, which then share
// the cost of one check, at the price of learning more at a time. The line
// is compared in blocks, SSE2 registers where the compiler targets them
// and 8-byte words elsewhere.
inline constexpr std::size_t kMaxLineItems = 128;
inline constexpr std::size_t kMaxLineSize = 512;
#ifdef BITMAP_TOOLS_SSE2_LINES
inline constexpr std::size_t kLineBlock = 16;
#else
inline constexpr std::size_t kLineBlock = 8;
#endif

// Enough for a common item's shape, and for the last block of a line that
// ends at the end of the buffer.
inline constexpr std::size_t kInputPadding = 16;
static_assert(kInputPadding >= kCommonItemSize && kInputPadding >= kLineBlock - 1);

namespace detail {
// "0x" as two bytes in memory, and the bit that turns an 'X' after the
// '0' into 'x', whatever the byte order of the machine.
inline constexpr auto kHexPrefix = std::bit_cast<std::uint16_t>(std::array<char, 2>{'0', 'x'});
inline constexpr auto kLowerCaseX = std::bit_cast<std::uint16_t>(std::array<char, 2>{0, 0x20});

// The value of the two hex digits that lie in memory as the 16-bit word
// index, whatever the byte order of the machine; 0x100 or more when
// either is no hex digit.
inline constexpr std::array<std::uint16_t, 1 << 16> kHexPairs = [] {
  // Few steps for each entry, for compilers that count them.
  std::array<std::uint16_t, 1 << 16> table{};
  for (std::uint16_t& value : table) value = 0x100;
  constexpr std::string_view kDigits = "0123456789abcdefABCDEF";
  for (const char high : kDigits) {
    for (const char low : kDigits) {
      const auto index = std::bit_cast<std::uint16_t>(std::array<char, 2>{high, low});
      table[index] = static_cast<std::uint16_t>(hex_digit(high) << 4 | hex_digit(low));
    }
  }
  return table;
}();

// The value of the common item at p, "0x" or "0X", two hex digits and a
// separator that is no hex digit; -1 when there is none. Reads 5 bytes.
inline int common_item_at(const char* p) {
  std::uint16_t prefix;
  std::memcpy(&prefix, p, 2);
  if ((prefix | kLowerCaseX) != kHexPrefix) return -1;
  const unsigned high = hex_digit(p[2]);
  const unsigned low = hex_digit(p[3]);
  if ((high | low) >= 16 || hex_digit(p[4]) < 16) return -1;
  return static_cast<int>(high << 4 | low);
}

// A line as nearly every line of a real file is: common items, each with
// the same white space and separator as in the line it was learnt from;
// only the digits, and the case of each x, may differ.
struct LineTemplate {
  std::size_t size = 0;  // in bytes; 0 until a line has been learnt
  std::size_t items = 0;
  std::size_t blocks = 0;
  // The bits of each byte that must be as expected, and what they must be:
  // none of the digits, all but the case bit of each x, all of the rest,
  // none past the end of the line.
  alignas(16) std::array<char, kMaxLineSize> mask{};
  alignas(16) std::array<char, kMaxLineSize> expected{};
  std::array<std::uint16_t, kMaxLineItems> digits_at{};
};

// Whether the line at p is the template but for its digits; reads all of
// the template's blocks.
inline bool blocks_match(const char* p, const LineTemplate& line) {
#ifdef BITMAP_TOOLS_SSE2_LINES
  __m128i differ = _mm_setzero_si128();
#pragma GCC unroll 4
  for (std::size_t i = 0; i < line.blocks * kLineBlock; i += kLineBlock) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i mask = _mm_load_si128(reinterpret_cast<const __m128i*>(line.mask.data() + i));
    const __m128i expected =
        _mm_load_si128(reinterpret_cast<const __m128i*>(line.expected.data() + i));
    differ = _mm_or_si128(differ, _mm_xor_si128(_mm_and_si128(bytes, mask), expected));
  }
  return _mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) == 0xffff;
#else
  std::uint64_t differ = 0;
#pragma GCC unroll 4
  for (std::size_t i = 0; i < line.blocks * kLineBlock; i += kLineBlock) {
    std::uint64_t bytes;
    std::uint64_t mask;
    std::uint64_t expected;
    std::memcpy(&bytes, p + i, kLineBlock);
    std::memcpy(&mask, line.mask.data() + i, kLineBlock);
    std::memcpy(&expected, line.expected.data() + i, kLineBlock);
    differ |= (bytes & mask) ^ expected;
  }
  return differ == 0;
#endif
}
}  // namespace detail

// A common line ahead of an Input::Cursor, still unread: its text, which
// has the shape of the template, and the template, as they are until the
// cursor moves on. Only its digits are unchecked.
struct CommonLine {
  const char* text;
  const detail::LineTemplate* shape;

  std::size_t size() const { return shape->size; }
  std::size_t items() const { return shape->items; }
  // Where item i ends, after its digits and its separator.
  std::size_t end_of_item(std::size_t i) const { return shape->digits_at[i] + 3U; }
  // The value of item i; 0x100 or more when its digits are not both hex
  // digits.
  unsigned value(std::size_t i) const {
    std::uint16_t digits;
    std::memcpy(&digits, text + shape->digits_at[i], 2);
    return detail::kHexPairs[digits];
  }
};

// Reads what source has ready, up to size bytes, into buffer, waiting
// only while it has nothing: the count, 0 at the end, -1 after an error.
using ReadFunction = std::ptrdiff_t (*)(void* source, char* buffer, std::size_t size);

// A source of bytes and its buffer, or a copy of a string, read one
// character at a time through a Cursor. Each refill takes what one read
// brings, so a scan never waits for more than it needs: input from a pipe
// or a terminal is converted as it arrives. A read error reads as the end
// of the input and is remembered in failed(). The buffer is the only
// memory the input takes, whatever its size; without memory for it, an
// Input reads as empty and failed.
//
// After the characters still to be read, the buffer always holds
// kInputPadding more bytes, all 'f'. That is no white space, so a scan for
// the end of white space stops there at the latest; and it is a hex digit,
// while a common item (see common_item) ends in a separator that is none,
// so the shape of a common item cannot be found reaching into the padding.
// The fast path needs no other check that it stays inside the buffer.
class Input {
 public:
  // source must outlive the Input.
  Input(ReadFunction read, void* source, std::size_t buffer_size = kReadBufferSize);
  // Reads an open file descriptor.
  explicit Input(int descriptor);
  explicit Input(std::string_view text);
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  bool failed() const { return failed_; }
  // How many bytes have been read into the buffer but not yet taken.
  std::size_t unread() const { return static_cast<std::size_t>(end_ - pos_); }

  // Reads the Input with one character of lookahead. It keeps its own copy
  // of the read position, which the compiler can hold in a register for a
  // whole scan, and hands it back when it goes. One Cursor at a time.
  class Cursor {
   public:
    explicit Cursor(Input& in) : in_(in), pos_(in.pos_), end_(in.end_) {}
    ~Cursor() { in_.pos_ = pos_; }
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // The next character as an unsigned char, or EOF; it stays unread.
    int peek() {
      if (pos_ != end_) [[likely]] {
        return static_cast<unsigned char>(*pos_);
      }
      in_.pos_ = pos_;
      const int c = in_.refill();
      pos_ = in_.pos_;
      end_ = in_.end_;
      return c;
    }
    // Reads the character that peek() has just returned, which was not EOF.
    void advance() { ++pos_; }
    // Reads one character; EOF at the end.
    int get() {
      const int c = peek();
      if (c != EOF) advance();
      return c;
    }

    // The value of the item ahead when it has the shape of nearly every
    // item in real files, white space and then "0x", two hex digits and a
    // separator that is no hex digit, and all of it is in the buffer: the
    // item is then read in one go. -1, with nothing read, for anything
    // else, which the general scan reads just the same.
    int common_item() {
      const char* p = pos_;
      if (*p == ' ') ++p;  // the one blank of ", 0x12", the commonest white space
      while (kCharClass[static_cast<unsigned char>(*p)] == kSpace) ++p;
      const int value = detail::common_item_at(p);
      if (value >= 0) pos_ = p + kCommonItemSize;
      return value;
    }

    // The line ahead when it is a common line, one with the shape of the
    // last line learnt, all of it in the buffer. At the start of a line
    // (white space ahead that holds a line end) that is not such a line,
    // its shape is learnt, if it is all common items. Nothing is read:
    // whoever takes the line checks its digits, CommonLine::value(), and
    // then reads it with skip().
    std::optional<CommonLine> common_line() {
      const detail::LineTemplate& line = in_.line_;
      // Near the end of the buffer, where the learnt lines may not fit,
      // the items are read one by one up to the next refill: a shape learnt
      // there would have to be short.
      if (line.size > static_cast<std::size_t>(end_ - pos_)) return std::nullopt;
      // A learnt line begins with its line end, unlike the white space
      // between the items of a line: most places fail at the first byte.
      // Before anything is learnt, the empty template matches nothing.
      if (line.items == 0 || *pos_ != line.expected[0] || !detail::blocks_match(pos_, line)) {
        if (!starts_line() || !in_.learn_line(pos_, end_)) return std::nullopt;
      }
      return CommonLine{pos_, &line};
    }
    void skip(const CommonLine& line) { pos_ += line.size(); }
    // Reads the first items of the line.
    void skip_items(const CommonLine& line, std::size_t items) {
      pos_ += line.end_of_item(items - 1);
    }

    // The general scan, for an item that common_item() leaves: it runs out
    // of line, so that a conversion loop keeps its registers for the
    // common items.
    std::optional<HexValue> scan_other_item() {
      in_.pos_ = pos_;
      const std::optional<HexValue> value = in_.scan_next_item();
      pos_ = in_.pos_;
      end_ = in_.end_;
      return value;
    }

   private:
    // Whether the white space ahead holds a line end.
    bool starts_line() const {
      for (const char* p = pos_; kCharClass[static_cast<unsigned char>(*p)] == kSpace; ++p) {
        if (*p == '\n') return true;
      }
      return false;
    }

    Input& in_;
    const char* pos_;
    const char* end_;
  };

 private:
  // Reads the next bufferful; its first character, or EOF. After the end
  // of the input nothing more is read, as if it were held in memory: a
  // terminal that has said so once is not asked again.
  int refill();
  // Fills the kInputPadding bytes after the first size of the buffer.
  void pad_after(std::size_t size);
  // scan_item() on what is left to read, for Cursor::scan_other_item().
  std::optional<HexValue> scan_next_item();
  // Learns the line that starts at start as the template of common lines,
  // if all of it up to the white space that holds the next line end is
  // common items and lies before end. False, with the template kept as it
  // was, otherwise.
  bool learn_line(const char* start, const char* end);

  ReadFunction read_ = nullptr;
  void* source_ = nullptr;
  int descriptor_ = -1;
  Buffer buffer_;
  std::size_t buffer_size_ = 0;
  const char* pos_ = nullptr;
  const char* end_ = nullptr;
  bool failed_ = false;
  detail::LineTemplate line_;
};
