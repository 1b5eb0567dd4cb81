#include "scan.h"

#include <algorithm>
#include <climits>

namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Reads white space up to the next other character.
void skip_space(Input::Cursor& in) {
  while (is_space(in.peek())) in.advance();
}

// Reads an optional '+' or '-'; true for '-'.
bool scan_sign(Input::Cursor& in) {
  const int c = in.peek();
  if (c != '+' && c != '-') return false;
  in.advance();
  return c == '-';
}

// scan_hex() through a cursor that scan_item() goes on with.
std::optional<HexValue> scan_hex_at(Input::Cursor& in) {
  int c = in.peek();
  while (is_space(c)) {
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

}  // namespace

bool skip_word(Input& input) {
  Input::Cursor in(input);
  skip_space(in);
  if (in.peek() == EOF) return false;
  while (in.peek() != EOF && !is_space(in.peek())) in.advance();
  return true;
}

std::optional<int> scan_decimal(Input& input) {
  Input::Cursor in(input);
  skip_space(in);
  const bool negative = scan_sign(in);
  if (!is_digit(in.peek())) return std::nullopt;
  // Saturates one past INT_MAX, which is enough to tell every out-of-range
  // number and still lets INT_MIN through.
  constexpr long long kLimit = static_cast<long long>(INT_MAX) + 1;
  long long magnitude = 0;
  for (int c = in.peek(); is_digit(c); c = in.peek()) {
    in.advance();
    magnitude = std::min(magnitude * 10 + (c - '0'), kLimit);
  }
  if (negative) return static_cast<int>(-magnitude);
  return static_cast<int>(std::min(magnitude, static_cast<long long>(INT_MAX)));
}

std::optional<HexValue> scan_hex(Input& input) {
  Input::Cursor in(input);
  return scan_hex_at(in);
}

std::optional<HexValue> scan_item(Input& input) {
  Input::Cursor in(input);
  std::optional<HexValue> value = scan_hex_at(in);
  if (value) in.get();
  return value;
}

bool skip_past(Input& input, int c) {
  Input::Cursor in(input);
  for (int got = in.get(); got != c; got = in.get()) {
    if (got == EOF) return false;
  }
  return true;
}
