#include <utility>

#include "bitrows.h"
#include "digits.h"

// The digits are written straight into the string that is returned: going
// through transpose and fill16 would cost two more copies of them.
std::string to_bin(std::uint32_t n) {
  WideDigits digits;
  return std::string(digits_of(n, digits));
}

std::string transpose(std::string_view s) {
  std::string reversed(s.rbegin(), s.rend());
  return fill16(std::move(reversed));
}

std::string fill16(std::string s) {
  if (s.size() < kDigitCount) s.insert(0, kDigitCount - s.size(), '0');
  return s;
}
