// The buffers' memory, from the C runtime.
#include <cstdlib>

#include "buffer.h"

char* take_memory(std::size_t size) { return static_cast<char*>(std::malloc(size)); }

void give_back_memory(char* memory, std::size_t /*size*/) { std::free(memory); }
