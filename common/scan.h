// The scanf-style conversions both tools read with. They never look
// further ahead than the next character, just like a formatted scan, so
// each splits its input exactly where fscanf would; unlike fscanf, each has
// a defined result for every input.
#pragma once

#include <cstdint>
#include <optional>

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
