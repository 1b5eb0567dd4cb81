#include "input.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform.h"
#include "scan.h"

namespace {

// What an Input without a buffer reads: the padding alone.
constexpr auto kNothing = [] {
  std::array<char, kInputPadding> padding{};
  for (char& byte : padding) byte = 'f';
  return padding;
}();

constexpr auto kAllBits = [] {
  std::array<char, kMaxLineSize> bits{};
  for (char& byte : bits) byte = static_cast<char>(0xff);
  return bits;
}();

// The last block of a template may reach past its end, and nothing there
// counts.
void clear_past_end(detail::LineTemplate& line) {
  for (std::size_t i = (line.blocks - 1) * kLineBlock; i < line.blocks * kLineBlock; ++i) {
    if (i >= line.size) line.mask[i] = line.expected[i] = 0;
  }
}

std::ptrdiff_t read_descriptor(void* descriptor, char* buffer, std::size_t size) {
  return read_some(*static_cast<int*>(descriptor), buffer, size);
}

}  // namespace

Input::Input(ReadFunction read, void* source, std::size_t buffer_size)
    : read_(read),
      source_(source),
      buffer_(allocate_buffer(buffer_size + kInputPadding)),
      buffer_size_(buffer_size),
      pos_(buffer_ ? buffer_.get() : kNothing.data()),
      end_(pos_),
      failed_(!buffer_) {
  if (!buffer_) {
    read_ = nullptr;
    return;
  }
  pad_after(0);
}

Input::Input(int descriptor) : Input(read_descriptor, nullptr) {
  descriptor_ = descriptor;
  source_ = &descriptor_;
}

Input::Input(std::string_view text)
    : buffer_(allocate_buffer(text.size() + kInputPadding)),
      pos_(buffer_ ? buffer_.get() : kNothing.data()),
      end_(pos_),
      failed_(!buffer_) {
  if (!buffer_) return;
  std::copy(text.begin(), text.end(), buffer_.get());
  end_ = pos_ + text.size();
  pad_after(text.size());
}

void Input::pad_after(std::size_t size) { std::fill_n(buffer_.get() + size, kInputPadding, 'f'); }

int Input::refill() {
  if (read_ == nullptr) return EOF;
  const std::ptrdiff_t got = read_(source_, buffer_.get(), buffer_size_);
  if (got <= 0) {
    failed_ = got < 0;
    read_ = nullptr;
    return EOF;
  }
  pad_after(static_cast<std::size_t>(got));
  pos_ = buffer_.get();
  end_ = pos_ + got;
  return static_cast<unsigned char>(*pos_);
}

std::optional<HexValue> Input::scan_next_item() {
  Cursor in(*this);
  return scan_item(in);
}

bool Input::learn_line(const char* start, const char* end) {
  // The line's items first, so that the template is kept as it was when
  // the line is not all common items.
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
    if (static_cast<std::size_t>(end - item) < kCommonItemSize ||
        static_cast<std::size_t>(item + kCommonItemSize - start) > kMaxLineSize ||
        items == kMaxLineItems || detail::common_item_at(item) < 0) {
      return false;
    }
    digits_at[items++] = static_cast<std::uint16_t>(item + 2 - start);
    next = item + kCommonItemSize;
  }

  // Written in place, and only as far as the blocks reach: the template
  // is large, and a run that converts one icon learns a few times.
  detail::LineTemplate& line = line_;
  const auto size = static_cast<std::size_t>(next - start);
  const auto blocks_of = [](std::size_t bytes) { return (bytes + kLineBlock - 1) / kLineBlock; };
  line.size = size;
  line.items = items;
  line.blocks = blocks_of(size);
  std::memcpy(line.mask.data(), kAllBits.data(), line.blocks * kLineBlock);
  clear_past_end(line);
  for (std::size_t i = 0; i < items; ++i) {
    const std::size_t digits = digits_at[i];
    line.mask[digits - 1] = static_cast<char>(~0x20);  // 'x' or 'X'
    line.mask[digits] = 0;
    line.mask[digits + 1] = 0;
    line.digits_at[i] = digits_at[i];
  }
  for (std::size_t i = 0; i < line.blocks * kLineBlock; ++i) {
    line.expected[i] = static_cast<char>(start[i] & line.mask[i]);
  }

  // As many of the lines that follow as have the same shape and fit are
  // taken into the template too, which then costs its checks once for
  // them all.
  std::size_t lines = 1;
  while ((lines + 1) * size <= kMaxLineSize && (lines + 1) * items <= kMaxLineItems &&
         (lines + 1) * size <= static_cast<std::size_t>(end - start) &&
         detail::blocks_match(start + lines * size, line)) {
    ++lines;
  }
  if (lines == 1) return true;
  for (std::size_t copy = 1; copy < lines; ++copy) {
    std::memcpy(line.mask.data() + copy * size, line.mask.data(), size);
    std::memcpy(line.expected.data() + copy * size, line.expected.data(), size);
    for (std::size_t i = 0; i < items; ++i) {
      line.digits_at[copy * items + i] = static_cast<std::uint16_t>(digits_at[i] + copy * size);
    }
  }
  line.size = lines * size;
  line.items = lines * items;
  line.blocks = blocks_of(line.size);
  clear_past_end(line);
  return true;
}
