// What the conversion tests share: what a scan leaves unread, and inputs
// that a string cannot give, such as reads that bring one byte at a time,
// as a slow pipe does, and then fail.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "convert.h"
#include "input.h"
#include "output.h"

// What a conversion leaves unread shows where it split its input.
inline std::string rest(Input::Cursor& in) {
  std::string left;
  for (int c = in.get(); c != EOF; c = in.get()) left += static_cast<char>(c);
  return left;
}

inline std::string rest(Input& input) {
  Input::Cursor in(input);
  return rest(in);
}

// Each value as two hex digits and a comma: items for the common-line
// converter that show which value each is.
constexpr ItemTable<3> kHexItems = [] {
  constexpr std::string_view kDigits = "0123456789abcdef";
  ItemTable<3> items{};
  for (std::size_t v = 0; v < items.size(); ++v) items[v] = {kDigits[v >> 4], kDigits[v & 15], ','};
  return items;
}();

// An Input that reads through reads, a callable like read_some; reads
// must outlive the Input.
template <typename Reads>
Input input_from(Reads& reads, std::size_t buffer_size) {
  return Input(
      [](void* source, char* buffer, std::size_t size) {
        return static_cast<std::ptrdiff_t>((*static_cast<Reads*>(source))(buffer, size));
      },
      &reads, buffer_size);
}

// The first good bytes of text, one a read; every read after them is an
// error.
struct FailingAfter {
  std::string_view text;
  std::ptrdiff_t operator()(char* buffer, std::size_t) {
    if (text.empty()) return -1;
    buffer[0] = text[0];
    text.remove_prefix(1);
    return 1;
  }
};

// What convert, reading the first good bytes of text and then an error,
// returns and writes.
template <typename Convert>
auto convert_failing_after(std::string_view text, std::size_t good, Convert convert) {
  FailingAfter reads{text.substr(0, good)};
  Input input = input_from(reads, 16);
  std::string written;
  Output output(written);
  const auto outcome = convert(input, output);
  output.flush();
  return std::pair{outcome, written};
}

// A sink whose every write fails, as a full disk's.
inline bool failed_write(void*, std::string_view) { return false; }
