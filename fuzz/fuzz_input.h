// Runs a conversion on a fuzzer's input in several ways, which must all
// give the same outcome and bytes: from memory, where the fast path reads
// every common item; through a buffer too small to hold a common item,
// where the general scan reads everything; through buffers of other sizes,
// which cut the items at every place in turn; and through reads that
// bring a few bytes at a time, as a pipe does.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "textio.h"

inline constexpr std::size_t kGeneralScanOnly = 3;
static_assert(kGeneralScanOnly < kCommonItemSize, "the fast path must find no item in the buffer");
inline constexpr std::size_t kBufferSizes[] = {kGeneralScanOnly, 5, 6, 7, 11, 64};

template <typename Outcome>
struct Converted {
  Outcome outcome;
  std::string bytes;
};

// Hands out text, at most the next of max_reads bytes in each read (the
// sizes taken in turn), then reports its end.
inline ReadSome reads_of(std::string_view text, std::initializer_list<std::size_t> max_reads) {
  return [text, sizes = std::vector<std::size_t>(max_reads), turn = std::size_t{0}](
             char* buffer, std::size_t size) mutable {
    const std::size_t got = std::min({size, text.size(), sizes[turn++ % sizes.size()]});
    std::copy_n(text.data(), got, buffer);
    text.remove_prefix(got);
    return static_cast<std::ptrdiff_t>(got);
  };
}

template <typename Convert>
auto convert_every_way(const std::uint8_t* data, std::size_t size, Convert convert) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string from_memory;
  Input memory_input(text);
  Output memory_output(from_memory, 7);
  const auto outcome = convert(memory_input, memory_output);
  if (!memory_output.flush()) std::abort();
  const Converted<decltype(outcome)> converted{outcome, from_memory};

  const auto same_again = [&](Input& input) {
    std::string bytes;
    Output output(bytes, 5);
    if (convert(input, output) != outcome || !output.flush() || bytes != converted.bytes) {
      std::abort();
    }
  };
  for (const std::size_t buffer_size : kBufferSizes) {
    Input input(reads_of(text, {buffer_size}), buffer_size);
    same_again(input);
  }
  Input short_reads(reads_of(text, {1, 2, 3, 5, 8, 13}), 64);
  same_again(short_reads);
  return converted;
}
