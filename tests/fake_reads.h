// The one fake source of bytes that the unit tests and the fuzzers read
// through: reads that bring text a few bytes at a time, as a slow pipe
// does, and then report the end, or fail, or (as a terminal may) bring
// more after the end.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "input.h"

struct FakeReads {
  std::string_view text;
  // The most that each read brings, taken in turn.
  std::vector<std::size_t> sizes = {1 << 16};
  // What happens once text is all read: the reads fail, or the first one
  // reports the end and the next bring after_end.
  bool fail_at_end = false;
  std::string_view after_end;
  int reads = 0;

  static std::ptrdiff_t read(void* source, char* buffer, std::size_t size) {
    auto& self = *static_cast<FakeReads*>(source);
    const std::size_t turn = static_cast<std::size_t>(self.reads++);
    if (self.text.empty()) {
      if (self.fail_at_end) return -1;
      self.text = std::exchange(self.after_end, {});
      return 0;
    }
    const std::size_t got =
        std::min({size, self.text.size(), self.sizes[turn % self.sizes.size()]});
    std::copy_n(self.text.data(), got, buffer);
    self.text.remove_prefix(got);
    return static_cast<std::ptrdiff_t>(got);
  }
};

// An Input that reads through reads, which must outlive it.
inline Input input_from(FakeReads& reads, std::size_t buffer_size) {
  return Input(FakeReads::read, &reads, buffer_size);
}
