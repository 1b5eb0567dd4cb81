/*
 * Hands out input from one buffer, which each refill overwrites from its start. Padding follows
 * the last valid byte directly, so a scan stops there without checking bounds.
 */
#include "input.h"

#include <algorithm>

#include "platform.h"

namespace {

// What an Input without a buffer reads: the padding alone.
constexpr auto kNothing = [] {
  std::array<char, kInputPadding> padding{};
  for (char& byte : padding) byte = kPaddingByte;
  return padding;
}();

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
  // With no memory, pos_ stays on the static padding and refill() gives EOF at once, with failed_
  // already set.
  if (!buffer_) {
    read_ = nullptr;
    return;
  }
  pad_after(0);
}

// The delegated constructor reads nothing, so source_ can be set afterwards; it points into this
// object, which must therefore stay in place.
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

void Input::pad_after(std::size_t size) {
  std::fill_n(buffer_.get() + size, kInputPadding, kPaddingByte);
}

int Input::refill() {
  if (read_ == nullptr) return EOF;
  const std::ptrdiff_t got = read_(source_, buffer_.get(), buffer_size_);
  // Zero is the end of the data, less is a failure; clearing read_ makes either final.
  if (got <= 0) {
    failed_ = got < 0;
    read_ = nullptr;
    return EOF;
  }
  pad_after(static_cast<std::size_t>(got));
  pos_ = buffer_.get();
  end_ = pos_ + got;
  // Unsigned, so that a 0xff byte returns 255 and not EOF.
  return static_cast<unsigned char>(*pos_);
}
