// The binary digits of a value, made without allocating: what to_bin
// returns and the row writer writes.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

inline constexpr std::size_t kDigitCount = 16;

// Writes the digits.size() lowest binary digits of n into digits, most
// significant first.
constexpr void write_digits(std::uint32_t n, std::span<char> digits) {
  for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit, n >>= 1) {
    *digit = (n & 1U) != 0 ? '1' : '0';
  }
}

// Byte lists, the usual input, hold nothing but byte values: their digits
// are made once, when the program is built, and are the rows that learnt
// lines copy, with the empty one after them that an item table ends in.
using Digits = std::array<char, kDigitCount>;
inline constexpr std::uint32_t kByteValues = 256;
inline constexpr std::array<Digits, kByteValues + 1> kByteDigits = [] {
  std::array<Digits, kByteValues + 1> table{};
  for (std::uint32_t value = 0; value < kByteValues; ++value) write_digits(value, table[value]);
  return table;
}();

// The 32 digits of each value 0xffffff00 | b, at index b: the numbers
// "-0x01" to "-0xff" are 0xffffffff to 0xffffff01, 24 ones and then the 8
// digits of 0x100 less the number's value; and an empty row after them,
// as after kByteDigits.
inline constexpr std::size_t kNegatedDigitCount = 32;
using WideDigits = std::array<char, kNegatedDigitCount>;
inline constexpr std::array<WideDigits, kByteValues + 1> kNegatedByteDigits = [] {
  std::array<WideDigits, kByteValues + 1> table{};
  for (std::uint32_t value = 0; value < kByteValues; ++value) {
    write_digits(0xffffff00U | value, table[value]);
  }
  return table;
}();

// The digits of any 32-bit value, 16 or as many as it needs, made in
// digits from the digits of its bytes.
inline std::string_view digits_of(std::uint32_t n, WideDigits& digits) {
  constexpr std::size_t kByteBits = 8;
  for (std::size_t byte = 0; byte < 4; ++byte) {
    const Digits& of_byte = kByteDigits[(n >> (kByteBits * byte)) & 0xffU];
    std::memcpy(digits.data() + kByteBits * (3 - byte), of_byte.data() + kByteBits, kByteBits);
  }
  const std::size_t count = std::max<std::size_t>(kDigitCount, std::bit_width(n));
  return {digits.data() + digits.size() - count, count};
}
