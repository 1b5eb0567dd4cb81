#include "textio.h"

#include <algorithm>
#include <array>
#include <climits>

namespace {

// Large reads and writes keep the system calls few; the buffers are the
// tools' only memory that scales with anything, and they do not grow.
constexpr std::size_t kBufferSize = 1 << 20;

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Reads an optional '+' or '-'; true for '-'.
bool scan_sign(Input& in) {
  const int c = in.peek();
  if (c != '+' && c != '-') return false;
  in.advance();
  return c == '-';
}

}  // namespace

Input::Input(std::FILE* file) : file_(file), buffer_(kBufferSize) {
  // This buffer is the only one the stream needs.
  std::setvbuf(file_, nullptr, _IONBF, 0);
}

Input::Input(std::string_view text) : pos_(text.data()), end_(text.data() + text.size()) {}

int Input::refill() {
  if (file_ == nullptr) return EOF;
  const std::size_t got = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  if (got == 0) {
    if (std::ferror(file_) != 0) failed_ = true;
    return EOF;
  }
  pos_ = buffer_.data();
  end_ = pos_ + got;
  return static_cast<unsigned char>(*pos_);
}

Output::Output(std::FILE* file)
    : file_(file),
      buffer_(kBufferSize),
      pos_(buffer_.data()),
      end_(buffer_.data() + buffer_.size()) {
  std::setvbuf(file_, nullptr, _IONBF, 0);
}

Output::Output(std::string& memory)
    : memory_(&memory),
      buffer_(kBufferSize),
      pos_(buffer_.data()),
      end_(buffer_.data() + buffer_.size()) {}

bool Output::flush() {
  write({buffer_.data(), static_cast<std::size_t>(pos_ - buffer_.data())});
  pos_ = buffer_.data();
  return !failed_;
}

void Output::put_through(std::string_view bytes) {
  flush();
  if (bytes.size() < buffer_.size()) {
    put(bytes);
  } else {
    write(bytes);
  }
}

void Output::write(std::string_view bytes) {
  if (bytes.empty() || failed_) return;
  if (memory_ != nullptr) {
    memory_->append(bytes);
  } else if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    failed_ = true;
  }
}

bool skip_word(Input& in) {
  skip_space(in);
  if (in.peek() == EOF) return false;
  while (in.peek() != EOF && !is_space(in.peek())) in.advance();
  return true;
}

std::optional<int> scan_decimal(Input& in) {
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
