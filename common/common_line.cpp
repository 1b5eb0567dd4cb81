#include "common_line.h"

namespace {

constexpr auto kAllBits = [] {
  std::array<char, kMaxLineSize> bits{};
  for (char& byte : bits) byte = static_cast<char>(0xff);
  return bits;
}();

std::size_t blocks_of(std::size_t bytes) { return (bytes + kLineBlock - 1) / kLineBlock; }

// The last block of a template may reach past its end, and nothing there
// counts.
void clear_past_end(LineTemplate& line_template) {
  const std::size_t end = line_template.blocks * kLineBlock;
  for (std::size_t i = line_template.size; i < end; ++i) {
    line_template.mask[i] = line_template.expected[i] = 0;
  }
}

}  // namespace

bool learn_line(LineTemplate& line_template, const char* start, const char* end) {
  // The line's items first, so that the template is kept as it was when
  // the line is not all common items. Every item takes kCommonItemSize
  // bytes at least, so the bound on the bytes bounds the items too.
  std::array<std::uint16_t, kMaxLineItems> digits_at;
  std::size_t items = 0;
  const char* next = start;
  for (;;) {
    // The padding after the buffer is no white space: it ends this at the
    // latest.
    const char* item = next;
    bool line_end = false;
    for (; kCharClass[static_cast<unsigned char>(*item)] == kSpace; ++item) {
      line_end = line_end || *item == '\n';
    }
    if (line_end && items > 0) break;
    // No item ends in the padding, which holds no separator.
    if (static_cast<std::size_t>(item + kCommonItemSize - start) > kMaxLineSize ||
        common_item_at(item) < 0) {
      return false;
    }
    digits_at[items++] = static_cast<std::uint16_t>(item + 2 - start);
    next = item + kCommonItemSize;
  }

  // Written in place, and only as far as the blocks reach: the template
  // is large, and a run that converts one icon learns a few times.
  const auto size = static_cast<std::size_t>(next - start);
  line_template.size = size;
  line_template.items = items;
  line_template.blocks = blocks_of(size);
  std::memcpy(line_template.mask.data(), kAllBits.data(), line_template.blocks * kLineBlock);
  clear_past_end(line_template);
  for (std::size_t i = 0; i < items; ++i) {
    const std::size_t digits = digits_at[i];
    line_template.mask[digits - 1] = static_cast<char>(~0x20);  // 'x' or 'X'
    line_template.mask[digits] = 0;
    line_template.mask[digits + 1] = 0;
    line_template.digits_at[i] = digits_at[i];
  }
  for (std::size_t i = 0; i < line_template.blocks * kLineBlock; ++i) {
    line_template.expected[i] = static_cast<char>(start[i] & line_template.mask[i]);
  }

  // As many of the lines that follow as match and fit are taken into the
  // template too, which then costs its checks once for them all.
  std::size_t lines = 1;
  while ((lines + 1) * size <= kMaxLineSize &&
         (lines + 1) * size <= static_cast<std::size_t>(end - start) &&
         blocks_match(start + lines * size, line_template)) {
    ++lines;
  }
  if (lines == 1) return true;
  for (std::size_t copy = 1; copy < lines; ++copy) {
    std::memcpy(line_template.mask.data() + copy * size, line_template.mask.data(), size);
    std::memcpy(line_template.expected.data() + copy * size, line_template.expected.data(), size);
    for (std::size_t i = 0; i < items; ++i) {
      line_template.digits_at[copy * items + i] =
          static_cast<std::uint16_t>(digits_at[i] + copy * size);
    }
  }
  line_template.size = lines * size;
  line_template.items = lines * items;
  line_template.blocks = blocks_of(line_template.size);
  clear_past_end(line_template);
  return true;
}
