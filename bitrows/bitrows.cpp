#include "bitrows.h"

#include <algorithm>
#include <array>
#include <bit>
#include <span>

namespace {

constexpr std::size_t kDigits = 16;
constexpr int kValuesPerLine = 6;

// Writes the digits.size() lowest binary digits of n into digits, most
// significant first.
constexpr void write_digits(std::uint32_t n, std::span<char> digits) {
  for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit, n >>= 1) {
    *digit = (n & 1U) != 0 ? '1' : '0';
  }
}

// Byte lists, the usual input, hold nothing but byte values: their digits
// are made once, when the program is built.
using Digits = std::array<char, kDigits>;
constexpr std::uint32_t kByteValues = 256;
constexpr std::array<Digits, kByteValues> kByteDigits = [] {
  std::array<Digits, kByteValues> table{};
  for (std::uint32_t value = 0; value < kByteValues; ++value) write_digits(value, table[value]);
  return table;
}();

}  // namespace

// The digits are written straight into the one string that is returned:
// going through transpose and fill16 would cost two more copies of them.
std::string to_bin(std::uint32_t n) {
  std::string digits(std::max<std::size_t>(kDigits, std::bit_width(n)), '0');
  write_digits(n, digits);
  return digits;
}

std::string transpose(std::string_view s) {
  std::string reversed(s.rbegin(), s.rend());
  return fill16(std::move(reversed));
}

std::string fill16(std::string s) {
  if (s.size() < kDigits) s.insert(0, kDigits - s.size(), '0');
  return s;
}

RowsOutcome hex_list_to_rows(Input& hex_list, Output& rows) {
  Input::Cursor in(hex_list);
  Output::Cursor out(rows);
  for (;;) {
    // Unrolled, the loop needs no count of the values on the line.
#pragma GCC unroll 6
    for (int i = 0; i < kValuesPerLine; ++i) {
      if (const int byte = in.common_item(); byte >= 0) [[likely]] {
        if (!out.put_first(kByteDigits[byte], kDigits)) return RowsOutcome::write_failed;
        continue;
      }
      const std::optional<HexValue> value = in.scan_other_item();
      if (!value) return hex_list.failed() ? RowsOutcome::read_failed : RowsOutcome::converted;
      if (!value->fits_32_bits) return RowsOutcome::not_32_bit;
      const bool written = value->bits < kByteDigits.size()
                               ? out.put_first(kByteDigits[value->bits], kDigits)
                               : out.put(to_bin(value->bits));
      if (!written) return RowsOutcome::write_failed;
    }
    if (!out.put("\n")) return RowsOutcome::write_failed;
  }
}
