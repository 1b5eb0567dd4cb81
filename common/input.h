// The input buffer, its read cursor, and the fast path that reads the
// common items of real files without the general scan.
//
// The fast path looks further ahead than a formatted scan would, but only
// at what is already buffered, and takes an item only where the general
// scan (scan.h) would take the very same characters.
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

// The read buffer stays small enough to sit in the processor's cache
// between the read that fills it and the scan that empties it.
inline constexpr std::size_t kReadBufferSize = 1 << 16;
// "0xHH" and the separator after it: the shape that Input::Cursor's fast
// path reads, see common_item().
inline constexpr std::size_t kCommonItemSize = 5;
inline constexpr std::size_t kInputPadding = kCommonItemSize;

namespace detail {
// "0x" as two bytes in memory, and the bit that turns an 'X' after the
// '0' into 'x', whatever the byte order of the machine.
inline constexpr auto kHexPrefix = std::bit_cast<std::uint16_t>(std::array<char, 2>{'0', 'x'});
inline constexpr auto kLowerCaseX = std::bit_cast<std::uint16_t>(std::array<char, 2>{0, 0x20});
}  // namespace detail

// Reads what source has ready, up to size bytes, into buffer, waiting
// only while it has nothing: the count, 0 at the end, -1 after an error.
using ReadFunction = std::ptrdiff_t (*)(void* source, char* buffer, std::size_t size);

// A source of bytes and its buffer, or a copy of a string, read one
// character at a time through a Cursor. Each refill takes what one read
// brings, so a scan never waits for more than it needs: input from a pipe
// or a terminal is converted as it arrives. A read error reads as the end
// of the input and is remembered in failed(). The buffer is the only
// memory the input takes, whatever its size.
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
      std::uint16_t prefix;
      std::memcpy(&prefix, p, 2);
      if ((prefix | detail::kLowerCaseX) != detail::kHexPrefix) return -1;  // "0x" or "0X"
      const unsigned high = hex_digit(p[2]);
      const unsigned low = hex_digit(p[3]);
      if ((high | low) >= 16 || hex_digit(p[4]) < 16) return -1;
      pos_ = p + kCommonItemSize;
      return static_cast<int>(high << 4 | low);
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

  ReadFunction read_ = nullptr;
  void* source_ = nullptr;
  int descriptor_ = -1;
  Buffer buffer_;
  std::size_t buffer_size_ = 0;
  const char* pos_ = nullptr;
  const char* end_ = nullptr;
  bool failed_ = false;
};
