#include "textio.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <new>
#include <utility>

#include "platform.h"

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

// Whether the open output is known to be another file than the open
// input (if that opened at all), and so may be emptied and written.
bool is_other_file(int input, int output) {
  const std::optional<FileId> output_id = file_id(output);
  if (!output_id) return false;
  if (input < 0) return true;
  const std::optional<FileId> input_id = file_id(input);
  return input_id && *input_id != *output_id;
}

}  // namespace

// The buffers are left uninitialized: a run that converts one icon should
// not pay for clearing a megabyte.
Input::Input(ReadSome read_some, std::size_t buffer_size)
    : read_some_(std::move(read_some)),
      buffer_(std::make_unique_for_overwrite<char[]>(buffer_size + kInputPadding)),
      buffer_size_(buffer_size),
      pos_(buffer_.get()),
      end_(pos_) {
  pad_after(0);
}

Input::Input(int descriptor)
    : Input([descriptor](char* buffer, std::size_t size) {
        return read_some(descriptor, buffer, size);
      }) {}

Input::Input(std::string_view text)
    : buffer_(std::make_unique_for_overwrite<char[]>(text.size() + kInputPadding)),
      pos_(buffer_.get()),
      end_(pos_ + text.size()) {
  std::copy(text.begin(), text.end(), buffer_.get());
  pad_after(text.size());
}

void Input::pad_after(std::size_t size) { std::fill_n(buffer_.get() + size, kInputPadding, 'f'); }

int Input::refill() {
  if (!read_some_) return EOF;
  const std::ptrdiff_t got = read_some_(buffer_.get(), buffer_size_);
  if (got <= 0) {
    failed_ = got < 0;
    read_some_ = nullptr;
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

bool Output::put_through(std::string_view bytes) {
  if (!flush()) return false;
  if (bytes.size() < static_cast<std::size_t>(end_ - buffer_.get())) return put(bytes);
  write(bytes);
  return !failed_;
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
  let_failed_writes_return();
  std::set_new_handler([] { fail("No way!"); });
}

std::optional<RunFiles> open_run_files(const char* input_path, const char* output_path) {
  // The names are compared before anything is opened: an input that
  // cannot be opened, or whose opening would wait for a writer (a FIFO),
  // is then still never emptied as the output.
  const std::optional<FileId> named_input = file_id(input_path);
  if (named_input && named_input == file_id(output_path)) return std::nullopt;
  const int input = open_input(input_path);
  // The output is opened without being emptied, and compared with the
  // input again as open files, in case a name has changed in between.
  const int output = open_output(output_path);
  // An output that is not the input is emptied even when the input did
  // not open, but is then not written.
  std::FILE* stream = nullptr;
  if (output >= 0 && is_other_file(input, output) && empty_if_regular(output) && input >= 0) {
    stream = output_stream(output);
  }
  if (stream != nullptr) return RunFiles{input, stream};
  if (input >= 0) close_descriptor(input);
  if (output >= 0) close_descriptor(output);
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
