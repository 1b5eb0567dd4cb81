// The output buffer and its write cursor.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "buffer.h"

// Large, to keep the writes few. A file descriptor's output is handed on
// in blocks of exactly this many bytes, a whole number of pages: written
// from the start of a file, every write but the last then starts and ends
// at a page boundary, and the system fills whole pages of its cache, none
// of them shared between two writes.
inline constexpr std::size_t kWriteBufferSize = 1 << 20;
// The buffer of a file descriptor's output is this much larger than a
// block, more than the most room that a conversion asks for at once (see
// Cursor::make_room()): room that would cross the end of the block is
// taken past it, and once the block is handed on, what follows it moves
// to the front.
inline constexpr std::size_t kWriteSlack = 8 << 10;
// Both tools write six items to a line, and end the line after the sixth.
inline constexpr int kItemsPerLine = 6;

// Writes all of bytes to sink; false when any of it could not be written.
using WriteFunction = bool (*)(void* sink, std::string_view bytes);

// Collects output in a buffer and hands it on in large writes: to a file
// descriptor, to a string held in memory, or to any sink. Once a write has
// failed, nothing more is written and every put returns false, so that a
// conversion can stop at once; without memory for its buffer, an Output
// has failed from the start.
class Output {
 public:
  // sink must outlive the Output. A full buffer is handed on in blocks of
  // block_size bytes, no more than buffer_size and at least half of it,
  // all of it by default; flush() hands on the rest.
  Output(WriteFunction write, void* sink, std::size_t buffer_size = kWriteBufferSize,
         std::size_t block_size = 0);
  // Writes to an open file descriptor.
  explicit Output(int descriptor);
  // For the tests and the fuzzers: appends to memory. Defined here, so
  // that only a program that writes to memory carries the string's code.
  explicit Output(std::string& memory, std::size_t buffer_size = kWriteBufferSize)
      : Output(
            [](void* sink, std::string_view bytes) {
              static_cast<std::string*>(sink)->append(bytes);
              return true;
            },
            &memory, buffer_size) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Writes into the Output through its own copy of the write position,
  // which the compiler can hold in a register for a whole conversion loop,
  // and hands it back when it goes. One Cursor at a time.
  class Cursor {
   public:
    explicit Cursor(Output& out) : out_(out), pos_(out.pos_), end_(out.end_) {}
    ~Cursor() { out_.pos_ = pos_; }
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // False when the output has failed. Only a full block is handed on,
    // so only then can that be so: the check costs the common case nothing.
    bool put(std::string_view bytes) {
      if (bytes.size() <= static_cast<std::size_t>(end_ - pos_)) [[likely]] {
        std::memcpy(pos_, bytes.data(), bytes.size());
        pos_ += bytes.size();
        return true;
      }
      // The room keeps its end: at most, an end past the block that room
      // was made for, which the next full buffer hands on.
      out_.pos_ = pos_;
      const bool written = out_.put_through(bytes);
      pos_ = out_.pos_;
      return written;
    }
    // Writes the first size bytes of block, in one copy of fixed width
    // whenever the buffer has room for the whole block.
    template <std::size_t N>
    bool put_first(const std::array<char, N>& block, std::size_t size) {
      if (N <= static_cast<std::size_t>(end_ - pos_)) [[likely]] {
        std::memcpy(pos_, block.data(), N);
        pos_ += size;
        return true;
      }
      return put({block.data(), size});
    }

    // Writes one item and, after the sixth item of a line, a line end;
    // on_line counts the items already on the line.
    bool put_item(std::string_view item, int& on_line) {
      if (!put(item)) return false;
      if (++on_line < kItemsPerLine) return true;
      on_line = 0;
      return put("\n");
    }
    template <std::size_t N>
    bool put_item(const std::array<char, N>& block, std::size_t size, int& on_line) {
      if (!put_first(block, size)) return false;
      if (++on_line < kItemsPerLine) return true;
      on_line = 0;
      return put("\n");
    }
    // Where the next bytes go when the buffer has room for size of them,
    // to be written there and then taken with advance_to(); nullptr when
    // it has not.
    char* room_for(std::size_t size) const {
      return size <= static_cast<std::size_t>(end_ - pos_) ? pos_ : nullptr;
    }
    void advance_to(char* end_of_written) { pos_ = end_of_written; }
    // As room_for(), after making room when there is none for size bytes:
    // past the end of the block, or by handing on the block, or all that
    // is buffered; nullptr when there is still none (a buffer smaller than
    // size) or the write failed.
    char* make_room(std::size_t size) {
      if (size <= static_cast<std::size_t>(end_ - pos_)) [[likely]] {
        return pos_;
      }
      out_.pos_ = pos_;
      const bool written = out_.make_room(size);
      pos_ = out_.pos_;
      end_ = out_.end_;
      return written ? room_for(size) : nullptr;
    }

   private:
    Output& out_;
    char* pos_;
    char* end_;
  };

  bool put(std::string_view bytes) { return Cursor(*this).put(bytes); }
  // Hands on all that is buffered. False once any write has failed.
  bool flush();

 private:
  bool put_through(std::string_view bytes);
  bool make_room(std::size_t size);
  // Hands on the first block, which the buffer holds whole, and moves
  // what follows it to the front.
  void hand_on_block();
  void write(std::string_view bytes);

  WriteFunction write_;
  void* sink_;
  int descriptor_ = -1;
  bool failed_ = false;
  Buffer buffer_;
  std::size_t buffer_size_ = 0;
  std::size_t block_size_ = 0;
  char* pos_ = nullptr;
  // Where the room that the cursors may fill ends: the end of the block,
  // or past it for the one stretch of room that crosses it.
  char* end_ = nullptr;
};
