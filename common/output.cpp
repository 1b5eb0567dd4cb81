#include "output.h"

#include "platform.h"

namespace {

bool write_descriptor(void* descriptor, std::string_view bytes) {
  return write_all(*static_cast<int*>(descriptor), bytes);
}

}  // namespace

Output::Output(WriteFunction write, void* sink, std::size_t buffer_size)
    : write_(write),
      sink_(sink),
      buffer_(allocate_buffer(buffer_size)),
      pos_(buffer_.get()),
      end_(buffer_ ? pos_ + buffer_size : pos_),
      failed_(!buffer_) {}

Output::Output(int descriptor) : Output(write_descriptor, nullptr) {
  descriptor_ = descriptor;
  sink_ = &descriptor_;
}

bool Output::flush() {
  write({buffer_.get(), static_cast<std::size_t>(pos_ - buffer_.get())});
  pos_ = buffer_.get();
  return !failed_;
}

bool Output::put_through(std::string_view bytes) {
  if (!flush()) return false;
  if (bytes.size() < static_cast<std::size_t>(end_ - buffer_.get())) return put(bytes);
  write(bytes);
  return !failed_;
}

void Output::write(std::string_view bytes) {
  if (bytes.empty() || failed_) return;
  if (!write_(sink_, bytes)) failed_ = true;
}
