// Buffered text input and output, and the scanf-style conversions both
// tools read with.
//
// The scans never look further ahead than the next character, just like a
// formatted scan, so every conversion below splits its input exactly where
// fscanf would. Unlike fscanf, each has a defined result for every input.
// The one fast path, Input::Cursor::common_item(), looks further, but only
// at what is already buffered, and takes an item only where the general
// scan would take the very same characters.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The read buffer stays small enough to sit in the processor's cache
// between the read that fills it and the scan that empties it; the write
// buffer is large, to keep the writes few.
inline constexpr std::size_t kReadBufferSize = 1 << 16;
inline constexpr std::size_t kWriteBufferSize = 1 << 20;
// "0xHH" and the separator after it: the shape that Input::Cursor's fast
// path reads, see common_item().
inline constexpr std::size_t kCommonItemSize = 5;
inline constexpr std::size_t kInputPadding = kCommonItemSize;

// The white space of the C locale, as isspace() sees it.
constexpr bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

namespace detail {
// What each character is to a scan: the value of a hexadecimal digit,
// kSpace for white space, kOther for the rest. One table, not two, leaves
// a register free in the conversion loops.
inline constexpr std::uint8_t kSpace = 16;
inline constexpr std::uint8_t kOther = 0xff;
inline constexpr std::array<std::uint8_t, 256> kCharClass = [] {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = is_space(c) ? kSpace : kOther;
  for (std::uint8_t d = 0; d < 16; ++d) {
    table[static_cast<unsigned char>("0123456789abcdef"[d])] = d;
    table[static_cast<unsigned char>("0123456789ABCDEF"[d])] = d;
  }
  return table;
}();

// "0x" as two bytes in memory, and the bit that turns an 'X' after the
// '0' into 'x', whatever the byte order of the machine.
inline constexpr auto kHexPrefix = std::bit_cast<std::uint16_t>(std::array<char, 2>{'0', 'x'});
inline constexpr auto kLowerCaseX = std::bit_cast<std::uint16_t>(std::array<char, 2>{0, 0x20});

// A digit's value, 16 or more for a character that is no hex digit. EOF
// becomes 0xff here, which is no digit either.
inline unsigned hex_digit(int c) { return kCharClass[static_cast<unsigned char>(c)]; }

}  // namespace detail

// A number read with "%x": the low 32 bits of its value, negative numbers
// in two's complement, and whether it has more significant digits than 32
// bits hold.
struct HexValue {
  std::uint32_t bits;
  bool fits_32_bits;
};

// Reads what the input has ready, up to size bytes, into buffer, waiting
// only while it has nothing: the count, 0 at the end, -1 after an error.
using ReadSome = std::function<std::ptrdiff_t(char* buffer, std::size_t size)>;

// A source of bytes and its buffer, or a copy of a string, read one
// character at a time through a Cursor. Each refill takes what one read
// brings, so a scan never waits for more than it needs: input from a pipe
// or a terminal is converted as it arrives. A read error reads as the end
// of the input and is remembered in failed(). The buffers are the tools'
// only memory that could grow with the input, and they do not.
//
// After the characters still to be read, the buffer always holds
// kInputPadding more bytes, all 'f'. That is no white space, so a scan for
// the end of white space stops there at the latest; and it is a hex digit,
// while a common item (see common_item) ends in a separator that is none,
// so the shape of a common item cannot be found reaching into the padding.
// The fast path needs no other check that it stays inside the buffer.
class Input {
 public:
  explicit Input(ReadSome read_some, std::size_t buffer_size = kReadBufferSize);
  // Reads an open file descriptor.
  explicit Input(int descriptor);
  explicit Input(std::string_view text);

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
      while (detail::kCharClass[static_cast<unsigned char>(*p)] == detail::kSpace) ++p;
      std::uint16_t prefix;
      std::memcpy(&prefix, p, 2);
      if ((prefix | detail::kLowerCaseX) != detail::kHexPrefix) return -1;  // "0x" or "0X"
      const unsigned high = detail::hex_digit(p[2]);
      const unsigned low = detail::hex_digit(p[3]);
      if ((high | low) >= 16 || detail::hex_digit(p[4]) < 16) return -1;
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
  // Reads the next bufferful; its first character, or EOF. At the end of
  // the input, read_some_ is let go of, as if the input were held in memory.
  int refill();
  // Fills the kInputPadding bytes after the first size of the buffer.
  void pad_after(std::size_t size);
  // scan_item() on what is left to read, for Cursor::scan_other_item().
  std::optional<HexValue> scan_next_item();

  ReadSome read_some_;
  std::unique_ptr<char[]> buffer_;
  std::size_t buffer_size_ = 0;
  const char* pos_ = nullptr;
  const char* end_ = nullptr;
  bool failed_ = false;
};

// Collects output in a buffer and hands it on, in large writes, to a stdio
// stream or to a string held in memory. Once a write has failed, nothing
// more is written and every put returns false, so that a conversion can
// stop at once.
class Output {
 public:
  explicit Output(std::FILE* file, std::size_t buffer_size = kWriteBufferSize);
  explicit Output(std::string& memory, std::size_t buffer_size = kWriteBufferSize);

  // Writes into the Output through its own copy of the write position,
  // which the compiler can hold in a register for a whole conversion loop,
  // and hands it back when it goes. One Cursor at a time.
  class Cursor {
   public:
    explicit Cursor(Output& out) : out_(out), pos_(out.pos_), end_(out.end_) {}
    ~Cursor() { out_.pos_ = pos_; }
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // False when the output has failed. Only a full buffer is handed on,
    // so only then can that be so: the check costs the common case nothing.
    bool put(std::string_view bytes) {
      if (bytes.size() <= static_cast<std::size_t>(end_ - pos_)) [[likely]] {
        std::memcpy(pos_, bytes.data(), bytes.size());
        pos_ += bytes.size();
        return true;
      }
      out_.pos_ = pos_;
      const bool written = out_.put_through(bytes);
      pos_ = out_.pos_;
      return written;
    }
    // Writes the first size bytes of block, in one copy of fixed width
    // whenever the buffer has room for the whole block.
    template <std::size_t N>
    bool put_first(const std::array<char, N>& block, std::size_t size) {
      if (N <= static_cast<std::size_t>(end_ - pos_)) [[likely]] {
        std::memcpy(pos_, block.data(), N);
        pos_ += size;
        return true;
      }
      return put({block.data(), size});
    }

   private:
    Output& out_;
    char* pos_;
    char* const end_;
  };

  bool put(std::string_view bytes) { return Cursor(*this).put(bytes); }
  // Hands on all that is buffered. False once any write has failed.
  bool flush();
  // Flushes and closes the stream. False when any of the output was lost.
  bool close();

 private:
  Output(std::FILE* file, std::string* memory, std::size_t buffer_size);
  bool put_through(std::string_view bytes);
  void write(std::string_view bytes);

  std::FILE* file_ = nullptr;
  std::string* memory_ = nullptr;
  std::unique_ptr<char[]> buffer_;
  char* pos_ = nullptr;
  char* end_ = nullptr;
  bool failed_ = false;
};

// Prints message on standard output and ends the process with status 1.
[[noreturn]] void fail(const char* message);

// Makes the limits of the process end a run like any other failure, with
// "No way!" and status 1: a write past the file-size limit or into a pipe
// without a reader fails instead of raising a signal, and memory that
// cannot be had ends the run instead of aborting it.
void fail_at_limits();

// The two open files of a run: the input as a descriptor, read as it is,
// and the output as a stream with the platform's line ends.
struct RunFiles {
  int input;
  std::FILE* output;
};

// Opens input_path for reading, then output_path for writing, and empties
// the output only once it is known not to be the input: a run must never
// destroy what it reads, whatever name or link leads to the file, and
// whether or not the input can be opened. Only a regular file is emptied;
// a device or a FIFO is written as it is.
// Empty when either file cannot be opened (when only the input cannot, the
// output is still created and emptied), and when both are the same file,
// which is then left exactly as it was.
std::optional<RunFiles> open_run_files(const char* input_path, const char* output_path);

// "%*s": white space, then a word of one or more other characters.
// False when the input ends before the word starts.
bool skip_word(Input& in);

// "%d": white space, an optional sign, decimal digits. A number beyond
// the range of int gives INT_MAX or INT_MIN. Empty when no digit follows
// (the sign, if any, is read all the same).
std::optional<int> scan_decimal(Input& in);

// "%x": white space, an optional sign, an optional 0x or 0X, hexadecimal
// digits in either case. "0x" with no digit after it reads as 0. Empty when
// no number starts here.
std::optional<HexValue> scan_hex(Input::Cursor& in);

// "%x%*c": a number and the one separator character after it, whatever
// that is; a number at the very end of the input counts as well.
std::optional<HexValue> scan_item(Input::Cursor& in);
