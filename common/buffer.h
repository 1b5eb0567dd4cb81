// Memory for the read and write buffers, taken from the C library
// directly: a run that cannot have it fails like any other, and the
// programs carry none of the C++ runtime's machinery for throwing.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

struct FreeBuffer {
  void operator()(char* buffer) const { std::free(buffer); }
};
using Buffer = std::unique_ptr<char[], FreeBuffer>;

// size bytes, left uninitialized: a run that converts one icon should not
// pay for clearing a megabyte. Empty when there is no memory for them.
inline Buffer allocate_buffer(std::size_t size) {
  return Buffer(static_cast<char*>(std::malloc(size)));
}
