// The input buffer and its read cursor.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

#include "buffer.h"

// As large as the benchmark's floor reads: the reads are few, and so are
// the ends of the buffer, where learnt lines are cut short.
inline constexpr std::size_t kReadBufferSize = 1 << 20;
// After the characters still to be read, the buffer always holds this
// many more bytes, all kPaddingByte, which is no white space, sign, 'x'
// or hex digit: every scan over the buffered bytes stops there at the
// latest, and a fast path that compares a block at a time may read into
// them. The fast paths need no other check that they stay inside the
// buffer, only one at the end of what they took.
inline constexpr std::size_t kInputPadding = 16;
inline constexpr char kPaddingByte = '\0';

// Reads what source has ready, up to size bytes, into buffer, waiting
// only while it has nothing: the count, 0 at the end, -1 after an error.
using ReadFunction = std::ptrdiff_t (*)(void* source, char* buffer, std::size_t size);

// A source of bytes and its buffer, or a copy of a string, read one
// character at a time through a Cursor. Each refill takes what one read
// brings, so a scan never waits for more than it needs: input from a pipe
// or a terminal is converted as it arrives. A read error reads as the end
// of the input and is remembered in failed(). The buffer is the only
// memory the input takes, whatever its size; without memory for it, an
// Input reads as empty and failed.
class Input {
 public:
  // source must outlive the Input.
  Input(ReadFunction read, void* source, std::size_t buffer_size = kReadBufferSize);
  // Reads an open file descriptor.
  explicit Input(int descriptor);
  // For the tests and the fuzzers: a copy of text, read from memory.
  explicit Input(std::string_view text);
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  bool failed() const { return failed_; }
  // How many bytes have been read into the buffer but not yet taken.
  std::size_t unread() const { return static_cast<std::size_t>(end_ - pos_); }

  // Reads the Input with one character of lookahead. It keeps its own copy
  // of the read position, which the compiler can hold in a register for a
  // whole scan, and hands it back when it goes. One Cursor at a time.
  class Cursor {
   public:
    explicit Cursor(Input& in) : in_(in), pos_(in.pos_), end_(in.end_) {}
    ~Cursor() { in_.pos_ = pos_; }
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // The next character as an unsigned char, or EOF; it stays unread.
    int peek() {
      if (pos_ != end_) [[likely]] {
        return static_cast<unsigned char>(*pos_);
      }
      in_.pos_ = pos_;
      const int c = in_.refill();
      pos_ = in_.pos_;
      end_ = in_.end_;
      return c;
    }
    // Reads the character that peek() has just returned, which was not EOF.
    void advance() { ++pos_; }
    // Reads the characters for which keep(c) holds, c an unsigned char,
    // up to the first for which it does not, or the end: a buffer at a
    // time, with one check of its end a character.
    template <typename Keep>
    void skip_while(Keep keep) {
      for (;;) {
        const char* p = pos_;
        while (p != end_ && keep(static_cast<unsigned char>(*p))) ++p;
        pos_ = p;
        if (p != end_ || peek() == EOF) return;
      }
    }
    // Reads one character; EOF at the end.
    int get() {
      const int c = peek();
      if (c != EOF) advance();
      return c;
    }

    // The buffered characters ahead, still unread, and the padding after
    // them; where they end; and how many they are.
    const char* ahead() const { return pos_; }
    const char* end() const { return end_; }
    std::size_t buffered() const { return static_cast<std::size_t>(end_ - pos_); }
    // Reads count of the buffered characters.
    void skip(std::size_t count) { pos_ += count; }
    // Reads the buffered characters up to p, which is no further than end().
    void skip_to(const char* p) { pos_ = p; }

    // Runs scan(Input&) from where the cursor stands, and goes on after
    // what it read: a scan out of line, for which a conversion loop keeps
    // its registers.
    template <typename Scan>
    auto out_of_line(Scan scan) {
      in_.pos_ = pos_;
      auto result = scan(in_);
      pos_ = in_.pos_;
      end_ = in_.end_;
      return result;
    }

   private:
    Input& in_;
    const char* pos_;
    const char* end_;
  };

 private:
  // Reads the next bufferful; its first character, or EOF. After the end
  // of the input nothing more is read, as if it were held in memory: a
  // terminal that has said so once is not asked again.
  int refill();
  // Fills the kInputPadding bytes after the first size of the buffer.
  void pad_after(std::size_t size);

  ReadFunction read_ = nullptr;
  void* source_ = nullptr;
  int descriptor_ = -1;
  Buffer buffer_;
  std::size_t buffer_size_ = 0;
  const char* pos_ = nullptr;
  const char* end_ = nullptr;
  bool failed_ = false;
};
