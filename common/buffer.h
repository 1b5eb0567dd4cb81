// Memory for the read and write buffers, taken from the system directly
// (platform-*.cpp): a run that converts one icon starts no allocator, a
// run that cannot have the memory fails like any other, and the programs
// carry none of the C++ runtime's machinery for throwing.
#pragma once

#include <cstddef>
#include <memory>

// size bytes, left uninitialized: a run that converts one icon should not
// pay for clearing a megabyte. nullptr when there is no memory for them.
char* take_memory(std::size_t size);
// Gives back memory that take_memory(size) took.
void give_back_memory(char* memory, std::size_t size);

struct FreeBuffer {
  std::size_t size = 0;
  void operator()(char* buffer) const { give_back_memory(buffer, size); }
};
using Buffer = std::unique_ptr<char[], FreeBuffer>;

// size bytes, as take_memory() takes them; empty when there is no memory.
inline Buffer allocate_buffer(std::size_t size) {
  return Buffer(take_memory(size), FreeBuffer{size});
}
