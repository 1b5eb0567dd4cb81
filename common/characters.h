// What the scans know of characters: white space and hex digits.
#pragma once

#include <array>
#include <cstdint>

// The white space of the C locale, as isspace() sees it.
constexpr bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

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

// A digit's value, 16 or more for a character that is no hex digit. EOF
// becomes 0xff here, which is no digit either.
constexpr unsigned hex_digit(int c) { return kCharClass[static_cast<unsigned char>(c)]; }
