// What the conversion tests share: what a scan leaves unread, items that
// show each value, and conversions whose reads or writes fail.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fake_reads.h"
#include "input.h"
#include "learnt_lines.h"
#include "output.h"

// What a conversion leaves unread shows where it split its input.
inline std::string rest(Input& input) {
  Input::Cursor in(input);
  std::string left;
  for (int c = in.get(); c != EOF; c = in.get()) left += static_cast<char>(c);
  return left;
}

// Each value as two hex digits and a comma: items that show which value
// each is.
constexpr ItemTable<3> kHexItems = [] {
  constexpr std::string_view kHexDigits = "0123456789abcdef";
  ItemTable<3> items{};
  for (std::size_t v = 0; v < kNoByte; ++v) {
    items[v] = {kHexDigits[v >> 4], kHexDigits[v & 15], ','};
  }
  return items;
}();

// What convert returns and writes, reading through reads into a buffer
// of buffer_size bytes.
template <typename Convert>
auto convert_reading(FakeReads reads, std::size_t buffer_size, Convert convert) {
  Input input = input_from(reads, buffer_size);
  std::string written;
  Output output(written);
  const auto outcome = convert(input, output);
  output.flush();
  return std::pair{outcome, written};
}

// What convert, reading the first good bytes of text one at a time and
// then an error, returns and writes.
template <typename Convert>
auto convert_failing_after(std::string_view text, std::size_t good, Convert convert) {
  return convert_reading(FakeReads{text.substr(0, good), {1}, true}, 16, convert);
}

// The item that item_of(value) gives of each value, six to a line.
template <typename ItemOf>
std::string six_to_a_line(const std::vector<unsigned>& values, ItemOf item_of) {
  std::string items;
  for (std::size_t i = 0; i < values.size(); ++i) {
    items += item_of(values[i]);
    if (i % 6 == 5) items += '\n';
  }
  return items;
}

// A sink whose every write fails, as a full disk's.
inline bool failed_write(void*, std::string_view) { return false; }

// A line of exactly kMaxLineSize bytes from its line end, which fills a
// template to its last block, after an item and before a CR LF and one
// more item: "1,\n0x12,0x34, 0x40,0x40,...\r\n0x01,\n", and its values.
inline std::string full_template_line() {
  std::string text = "1,\n0x12,0x34, ";
  for (int i = 0; i < 100; ++i) text += "0x40,";
  return text + "\r\n0x01,\n";
}
inline std::vector<unsigned> full_template_line_values() {
  std::vector<unsigned> values = {1, 0x12, 0x34};
  values.insert(values.end(), 100, 0x40);
  values.push_back(1);
  return values;
}

// An Input whose buffer cannot be had: no memory holds so many bytes.
inline Input input_without_buffer(FakeReads& reads) {
  return input_from(reads, SIZE_MAX - kInputPadding);
}
