// The scanf-style conversions both tools read with. They never look
// further ahead than the next character, just like a formatted scan, so
// each splits its input exactly where fscanf would; unlike fscanf, each has
// a defined result for every input.
#pragma once

#include <cstdint>
#include <optional>

#include "characters.h"
#include "input.h"

// A number read with "%x": the low 32 bits of its value, negative numbers
// in two's complement, and whether it has more significant digits than 32
// bits hold.
struct HexValue {
  std::uint32_t bits;
  bool fits_32_bits;
};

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
std::optional<HexValue> scan_hex(Input& in);

// "%x%*c": a number and the one separator character after it, whatever
// that is; a number at the very end of the input counts as well.
std::optional<HexValue> scan_item(Input& in);

// Reads up to and including the first c; false when the input ends first.
bool skip_past(Input& in, int c);

// scan_hex() through any reader with peek() and advance(): an
// Input::Cursor, which refills its buffer, or a BufferedBytes.
template <typename Reader>
std::optional<HexValue> scan_hex_with(Reader& in) {
  int c = in.peek();
  // EOF is no white space either.
  while (kCharClass[static_cast<unsigned char>(c)] == kSpace) {
    in.advance();
    c = in.peek();
  }
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    in.advance();
    c = in.peek();
  }
  bool have_digit = false;
  if (c == '0') {
    have_digit = true;
    in.advance();
    c = in.peek();
    if (c == 'x' || c == 'X') {
      in.advance();
      c = in.peek();
    }
  }
  std::uint32_t bits = 0;
  bool fits = true;
  for (unsigned digit = hex_digit(c); digit < 16; digit = hex_digit(in.peek())) {
    in.advance();
    have_digit = true;
    if (bits > 0x0fffffffU) fits = false;  // a ninth significant digit
    bits = bits << 4 | static_cast<std::uint32_t>(digit);
  }
  if (!have_digit) return std::nullopt;
  return HexValue{negative ? 0U - bits : bits, fits};
}

// The buffered bytes of an Input read without a check of their end: the
// padding after them (input.h) stops every scan.
struct BufferedBytes {
  const char* p;
  int peek() const { return static_cast<unsigned char>(*p); }
  void advance() { ++p; }
};

// scan_item() over the bytes ahead of in, when they decide it: when the
// scan stops at a byte before the end of the buffer, the byte after the
// number's digits, which is then read as its separator, or the byte that
// starts no number. The cursor then stands where scan_item() would leave
// it, and the result is that of scan_item(). False, with nothing read,
// where the buffer ends first, and only scan_item() can tell.
inline bool scan_buffered_item(Input::Cursor& in, std::optional<HexValue>& value) {
  BufferedBytes bytes{in.ahead()};
  value = scan_hex_with(bytes);
  if (bytes.p >= in.end()) return false;
  in.skip_to(value ? bytes.p + 1 : bytes.p);
  return true;
}
