// Inputs for the conversion tests that a string cannot give: reads that
// bring one byte at a time, as a slow pipe does, and then fail.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "textio.h"

// The first good bytes of text, one a read; every read after them is an
// error.
inline Input failing_after(std::string_view text, std::size_t good) {
  text = text.substr(0, good);
  return Input(
      [text](char* buffer, std::size_t) mutable -> std::ptrdiff_t {
        if (text.empty()) return -1;
        buffer[0] = text[0];
        text.remove_prefix(1);
        return 1;
      },
      16);
}

// What convert, reading the first good bytes of text and then an error,
// returns and writes.
template <typename Convert>
auto convert_failing_after(std::string_view text, std::size_t good, Convert convert) {
  Input input = failing_after(text, good);
  std::string written;
  Output output(written);
  const auto outcome = convert(input, output);
  output.flush();
  return std::pair{outcome, written};
}
