#include "bitrows.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::size_t kDigits = 16;
constexpr int kValuesPerLine = 6;

}  // namespace

std::string to_bin(std::uint32_t n) {
  std::array<char, 32> digits;  // least significant first; n has 32 bits at most
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + (n & 1U));
    n >>= 1;
  } while (n != 0);
  return transpose({digits.data(), count});
}

std::string transpose(std::string_view s) {
  std::string reversed;
  reversed.reserve(std::max(s.size(), kDigits));  // fill16 then needs no more room
  for (auto c = s.rbegin(); c != s.rend(); ++c) reversed.push_back(*c);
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
  while (const std::optional<HexValue> value = scan_item(hex_list)) {
    if (!value->fits_32_bits) return RowsOutcome::not_32_bit;
    const std::uint32_t n = value->bits;
    if (n < byte_digits.size()) {
      if (byte_digits[n][0] == '\0') std::ranges::copy(to_bin(n), byte_digits[n].begin());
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
