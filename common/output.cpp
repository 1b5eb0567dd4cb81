#include "output.h"

#include <algorithm>

#include "platform.h"

namespace {

bool write_descriptor(void* descriptor, std::string_view bytes) {
  return write_all(*static_cast<int*>(descriptor), bytes);
}

}  // namespace

Output::Output(WriteFunction write, void* sink, std::size_t buffer_size, std::size_t block_size)
    : write_(write),
      sink_(sink),
      buffer_(allocate_buffer(buffer_size)),
      buffer_size_(buffer_size),
      block_size_(block_size == 0 ? buffer_size : block_size),
      pos_(buffer_.get()),
      end_(buffer_ ? pos_ + block_size_ : pos_) {
  failed_ = !buffer_;
}

Output::Output(int descriptor)
    : Output(write_descriptor, nullptr, kWriteBufferSize + kWriteSlack, kWriteBufferSize) {
  descriptor_ = descriptor;
  sink_ = &descriptor_;
}

bool Output::flush() {
  write({buffer_.get(), static_cast<std::size_t>(pos_ - buffer_.get())});
  pos_ = buffer_.get();
  return !failed_;
}

void Output::hand_on_block() {
  write({buffer_.get(), block_size_});
  // What follows the block is no longer than the rest of the buffer, which
  // is no longer than the block: the two do not overlap.
  const auto after = static_cast<std::size_t>(pos_ - buffer_.get()) - block_size_;
  std::memcpy(buffer_.get(), buffer_.get() + block_size_, after);
  pos_ = buffer_.get() + after;
  end_ = buffer_.get() + block_size_;
}

// Room that crosses the end of the block is taken past it, up to the end
// of the buffer, and only as much as was asked for: the next put or room
// asked for hands the block on, and moves no more than those bytes. Room
// that the buffer cannot have after the block hands on all of it.
bool Output::make_room(std::size_t size) {
  if (failed_) return false;
  if (pos_ - buffer_.get() >= static_cast<std::ptrdiff_t>(block_size_)) hand_on_block();
  if (size <= static_cast<std::size_t>(end_ - pos_)) return !failed_;
  const auto past = static_cast<std::size_t>(buffer_.get() + buffer_size_ - pos_);
  if (size <= past) {
    end_ = pos_ + size;
    return !failed_;
  }
  flush();
  end_ = buffer_.get() + std::max(block_size_, std::min(size, buffer_size_));
  return !failed_;
}

// bytes, which the buffer has no room for, complete its block first: the
// blocks stay whole, whatever the sizes of the puts.
bool Output::put_through(std::string_view bytes) {
  if (failed_) return false;
  if (block_size_ == 0) {
    write(bytes);
    return !failed_;
  }
  for (;;) {
    const auto held = static_cast<std::size_t>(pos_ - buffer_.get());
    if (held < block_size_) {
      const std::size_t part = std::min(bytes.size(), block_size_ - held);
      std::memcpy(pos_, bytes.data(), part);
      pos_ += part;
      bytes.remove_prefix(part);
    }
    hand_on_block();
    if (failed_) return false;
    if (bytes.size() <= static_cast<std::size_t>(end_ - pos_)) {
      std::memcpy(pos_, bytes.data(), bytes.size());
      pos_ += bytes.size();
      return true;
    }
  }
}

void Output::write(std::string_view bytes) {
  if (bytes.empty() || failed_) return;
  if (!write_(sink_, bytes)) failed_ = true;
}
