#include "scan.h"

#include <algorithm>
#include <climits>

namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }

bool is_white(unsigned char c) { return kCharClass[c] == kSpace; }

// Reads white space up to the next other character.
void skip_space(Input::Cursor& in) { in.skip_while(is_white); }

// Reads an optional '+' or '-'; true for '-'.
bool scan_sign(Input::Cursor& in) {
  const int c = in.peek();
  if (c != '+' && c != '-') return false;
  in.advance();
  return c == '-';
}

}  // namespace

bool skip_word(Input& input) {
  Input::Cursor in(input);
  skip_space(in);
  if (in.peek() == EOF) return false;
  in.skip_while([](unsigned char c) { return !is_white(c); });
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
  return scan_hex_with(in);
}

std::optional<HexValue> scan_item(Input& input) {
  Input::Cursor in(input);
  std::optional<HexValue> value = scan_hex_with(in);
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
