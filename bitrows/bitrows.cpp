#include "bitrows.h"

#include <algorithm>
#include <array>
#include <bit>

namespace {

constexpr std::size_t kDigits = 16;
constexpr int kValuesPerLine = 6;

}  // namespace

// The digits are written straight into the one string that is returned:
// going through transpose and fill16 would cost a second copy of them, and
// this runs once for every new value.
std::string to_bin(std::uint32_t n) {
  std::string digits(std::max<std::size_t>(kDigits, std::bit_width(n)), '0');
  for (auto digit = digits.rbegin(); n != 0; ++digit, n >>= 1) {
    if ((n & 1U) != 0) *digit = '1';
  }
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
  // Byte lists, the usual input, repeat the same 256 values over and over:
  // the digits of each byte value are made once, when it is first seen.
  std::array<std::array<char, kDigits>, 256> byte_digits{};  // all '\0' until made
  int on_line = 0;
  Input::Cursor in(hex_list);
  while (const std::optional<HexValue> value = scan_item(in)) {
    if (!value->fits_32_bits) return RowsOutcome::not_32_bit;
    const std::uint32_t n = value->bits;
    if (n < byte_digits.size()) {
      if (byte_digits[n][0] == '\0')
        std::copy_n(to_bin(n).begin(), kDigits, byte_digits[n].begin());
      rows.put({byte_digits[n].data(), kDigits});
    } else {
      rows.put(to_bin(n));
    }
    if (++on_line == kValuesPerLine) {
      rows.put("\n");
      on_line = 0;
    }
  }
  return hex_list.failed() ? RowsOutcome::read_failed : RowsOutcome::converted;
}
