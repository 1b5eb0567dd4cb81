// The buffers' memory: pages of their own, or, under the address
// sanitizer, memory from malloc(), whose bounds it checks.
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>

#include "buffer.h"

#if defined(__SANITIZE_ADDRESS__)
#define BITMAP_TOOLS_CHECKED_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BITMAP_TOOLS_CHECKED_MEMORY 1
#endif
#endif

char* take_memory(std::size_t size) {
#ifdef BITMAP_TOOLS_CHECKED_MEMORY
  return static_cast<char*>(std::malloc(size));
#else
  void* const pages = mmap(nullptr, std::max<std::size_t>(size, 1), PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return pages == MAP_FAILED ? nullptr : static_cast<char*>(pages);
#endif
}

void give_back_memory(char* memory, std::size_t size) {
#ifdef BITMAP_TOOLS_CHECKED_MEMORY
  static_cast<void>(size);
  std::free(memory);
#else
  if (memory != nullptr) munmap(memory, std::max<std::size_t>(size, 1));
#endif
}
