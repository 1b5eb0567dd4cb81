#include "textio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <new>

namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Reads white space up to the next other character.
void skip_space(Input::Cursor& in) {
  while (is_space(in.peek())) in.advance();
}

// Reads an optional '+' or '-'; true for '-'.
bool scan_sign(Input::Cursor& in) {
  const int c = in.peek();
  if (c != '+' && c != '-') return false;
  in.advance();
  return c == '-';
}

// Empties the output if it is a regular file. False, and the output left
// as it is, when the output is the input itself, or cannot be emptied.
bool empty_unless_input(std::FILE* input, int output_fd) {
  struct stat output_file {};
  if (fstat(output_fd, &output_file) != 0) return false;
  if (input != nullptr) {
    struct stat input_file {};
    if (fstat(fileno(input), &input_file) != 0) return false;
    if (input_file.st_dev == output_file.st_dev && input_file.st_ino == output_file.st_ino)
      return false;
  }
  return !S_ISREG(output_file.st_mode) || ftruncate(output_fd, 0) == 0;
}

}  // namespace

// The buffers are left uninitialized: a run that converts one icon should
// not pay for clearing a megabyte.
Input::Input(std::FILE* file, std::size_t buffer_size)
    : file_(file),
      buffer_(std::make_unique_for_overwrite<char[]>(buffer_size + kInputPadding)),
      buffer_size_(buffer_size),
      pos_(buffer_.get()),
      end_(pos_) {
  pad_after(0);
  // This buffer is the only one the stream needs.
  std::setvbuf(file_, nullptr, _IONBF, 0);
}

Input::Input(std::string_view text)
    : buffer_(std::make_unique_for_overwrite<char[]>(text.size() + kInputPadding)),
      pos_(buffer_.get()),
      end_(pos_ + text.size()) {
  std::copy(text.begin(), text.end(), buffer_.get());
  pad_after(text.size());
}

void Input::pad_after(std::size_t size) { std::fill_n(buffer_.get() + size, kInputPadding, 'f'); }

int Input::refill() {
  if (file_ == nullptr) return EOF;
  // fread comes back short only at the end of the file or on an error, so
  // after a short read there is nothing more to ask it for.
  const std::size_t got = drained_ ? 0 : std::fread(buffer_.get(), 1, buffer_size_, file_);
  drained_ = got < buffer_size_;
  if (got == 0) {
    if (std::ferror(file_) != 0) failed_ = true;
    file_ = nullptr;
    return EOF;
  }
  pad_after(got);
  pos_ = buffer_.get();
  end_ = pos_ + got;
  return static_cast<unsigned char>(*pos_);
}

std::optional<HexValue> Input::scan_next_item() {
  Cursor in(*this);
  return scan_item(in);
}

Output::Output(std::FILE* file, std::size_t buffer_size) : Output(file, nullptr, buffer_size) {
  std::setvbuf(file_, nullptr, _IONBF, 0);
}

Output::Output(std::string& memory, std::size_t buffer_size)
    : Output(nullptr, &memory, buffer_size) {}

Output::Output(std::FILE* file, std::string* memory, std::size_t buffer_size)
    : file_(file),
      memory_(memory),
      buffer_(std::make_unique_for_overwrite<char[]>(buffer_size)),
      pos_(buffer_.get()),
      end_(pos_ + buffer_size) {}

bool Output::flush() {
  write({buffer_.get(), static_cast<std::size_t>(pos_ - buffer_.get())});
  pos_ = buffer_.get();
  return !failed_;
}

bool Output::close() {
  const bool flushed = flush();
  if (file_ == nullptr) return flushed;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return flushed && closed;
}

void Output::put_through(std::string_view bytes) {
  flush();
  if (bytes.size() < static_cast<std::size_t>(end_ - buffer_.get())) {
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

void fail(const char* message) {
  std::fputs(message, stdout);
  std::exit(1);
}

void fail_at_limits() {
  std::signal(SIGXFSZ, SIG_IGN);
  std::set_new_handler([] { fail("No way!"); });
}

std::optional<RunFiles> open_run_files(const char* input_path, const char* output_path) {
  std::FILE* input = std::fopen(input_path, "r");
  // Not O_TRUNC: whether the output may be emptied is known only once both
  // files are open.
  const int output_fd = open(output_path, O_WRONLY | O_CREAT, 0666);
  const bool emptied = output_fd >= 0 && empty_unless_input(input, output_fd);
  std::FILE* output = emptied && input != nullptr ? fdopen(output_fd, "w") : nullptr;
  if (output != nullptr) return RunFiles{input, output};
  if (input != nullptr) std::fclose(input);
  if (output_fd >= 0) close(output_fd);
  return std::nullopt;
}

bool skip_word(Input& input) {
  Input::Cursor in(input);
  skip_space(in);
  if (in.peek() == EOF) return false;
  while (in.peek() != EOF && !is_space(in.peek())) in.advance();
  return true;
}

std::optional<int> scan_decimal(Input& input) {
  Input::Cursor in(input);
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

std::optional<HexValue> scan_hex(Input::Cursor& in) {
  int c = in.peek();
  while (is_space(c)) {
    in.advance();
    c = in.peek();
  }
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    in.advance();
    c = in.peek();
  }
  bool have_digit = false;
  if (c == '0') {
    have_digit = true;
    in.advance();
    c = in.peek();
    if (c == 'x' || c == 'X') {
      in.advance();
      c = in.peek();
    }
  }
  std::uint32_t bits = 0;
  bool fits = true;
  for (unsigned digit = detail::hex_digit(c); digit < 16; digit = detail::hex_digit(in.peek())) {
    in.advance();
    have_digit = true;
    if (bits > 0x0fffffffU) fits = false;  // a ninth significant digit
    bits = bits << 4 | static_cast<std::uint32_t>(digit);
  }
  if (!have_digit) return std::nullopt;
  return HexValue{negative ? 0U - bits : bits, fits};
}

std::optional<HexValue> scan_item(Input::Cursor& in) {
  std::optional<HexValue> value = scan_hex(in);
  if (value) in.get();
  return value;
}
