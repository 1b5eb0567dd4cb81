#include "input.h"

#include <algorithm>

#include "platform.h"
#include "scan.h"

namespace {

std::ptrdiff_t read_descriptor(void* descriptor, char* buffer, std::size_t size) {
  return read_some(*static_cast<int*>(descriptor), buffer, size);
}

}  // namespace

Input::Input(ReadFunction read, void* source, std::size_t buffer_size)
    : read_(read),
      source_(source),
      buffer_(allocate_buffer(buffer_size + kInputPadding)),
      buffer_size_(buffer_size),
      pos_(buffer_.get()),
      end_(pos_) {
  pad_after(0);
}

Input::Input(int descriptor) : Input(read_descriptor, nullptr) {
  descriptor_ = descriptor;
  source_ = &descriptor_;
}

Input::Input(std::string_view text)
    : buffer_(allocate_buffer(text.size() + kInputPadding)),
      pos_(buffer_.get()),
      end_(pos_ + text.size()) {
  std::copy(text.begin(), text.end(), buffer_.get());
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
  detail::LineTemplate line;
  const char* next = start;
  for (;;) {
    // The padding after the buffer is no white space: it ends this at the
    // latest.
    const char* item = next;
    bool line_end = false;
    for (; kCharClass[static_cast<unsigned char>(*item)] == kSpace; ++item) {
      line_end = line_end || *item == '\n';
    }
    if (line_end && line.items > 0) break;
    if (static_cast<std::size_t>(end - item) < kCommonItemSize ||
        static_cast<std::size_t>(item + kCommonItemSize - start) > kMaxLineSize ||
        line.items == kMaxLineItems || detail::common_item_at(item) < 0) {
      return false;
    }
    line.digits_at[line.items++] = static_cast<std::uint8_t>(item + 2 - start);
    next = item + kCommonItemSize;
  }
  line.size = static_cast<std::size_t>(next - start);
  line.blocks = (line.size + kLineBlock - 1) / kLineBlock;
  std::fill_n(line.mask.begin(), line.size, static_cast<char>(0xff));
  for (std::size_t i = 0; i < line.items; ++i) {
    const std::size_t digits = line.digits_at[i];
    line.mask[digits - 1] = static_cast<char>(~0x20);  // 'x' or 'X'
    line.mask[digits] = 0;
    line.mask[digits + 1] = 0;
  }
  for (std::size_t i = 0; i < line.size; ++i) {
    line.expected[i] = static_cast<char>(start[i] & line.mask[i]);
  }
  // As many of the lines that follow as have the same shape and fit are
  // taken into the template too, which then costs its checks once for
  // them all.
  const std::size_t size = line.size;
  const std::size_t items = line.items;
  std::size_t lines = 1;
  while ((lines + 1) * size <= kMaxLineSize && (lines + 1) * items <= kMaxLineItems &&
         (lines + 1) * size <= static_cast<std::size_t>(end - start) &&
         detail::blocks_match(start + lines * size, line)) {
    ++lines;
  }
  for (std::size_t copy = 1; copy < lines; ++copy) {
    std::copy_n(line.mask.begin(), size, line.mask.begin() + copy * size);
    std::copy_n(line.expected.begin(), size, line.expected.begin() + copy * size);
    for (std::size_t i = 0; i < items; ++i) {
      line.digits_at[copy * items + i] = static_cast<std::uint8_t>(line.digits_at[i] + copy * size);
    }
  }
  line.size = lines * size;
  line.items = lines * items;
  line.blocks = (line.size + kLineBlock - 1) / kLineBlock;
  line_ = line;
  return true;
}
