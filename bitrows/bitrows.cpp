#include "bitrows.h"

#include <algorithm>
#include <array>
#include <bit>

namespace {

constexpr std::size_t kDigits = 16;
constexpr int kValuesPerLine = 6;

}  // namespace

std::string to_bin(std::uint32_t n) {
  std::string digits(std::max<std::size_t>(kDigits, std::bit_width(n)), '0');
  for (auto digit = digits.rbegin(); n != 0; ++digit, n >>= 1) {
    if ((n & 1U) != 0) *digit = '1';
  }
  return digits;
}

std::string transpose(std::string_view s) {
  std::string reversed;
  reversed.reserve(std::max(s.size(), kDigits));
  reversed.assign(s.rbegin(), s.rend());
  return fill16(std::move(reversed));
}

std::string fill16(std::string s) {
  if (s.size() < kDigits) s.insert(0, kDigits - s.size(), '0');
  return s;
}

RowsOutcome hex_list_to_rows(Input& hex_list, Output& rows) {
  // Byte lists are the usual input: the digits of each byte value are made
  // once, on first sight, rather than for every one of its many copies.
  std::array<std::string, 256> byte_digits;
  int on_line = 0;
  while (const std::optional<HexValue> value = scan_item(hex_list)) {
    if (!value->fits_32_bits) return RowsOutcome::not_32_bit;
    if (value->bits < byte_digits.size()) {
      std::string& digits = byte_digits[value->bits];
      if (digits.empty()) digits = to_bin(value->bits);
      rows.put(digits);
    } else {
      rows.put(to_bin(value->bits));
    }
    if (++on_line == kValuesPerLine) {
      rows.put("\n");
      on_line = 0;
    }
  }
  return hex_list.failed() ? RowsOutcome::read_failed : RowsOutcome::converted;
}
