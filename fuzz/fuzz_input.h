// Runs a conversion on a fuzzer's input in several ways, which must all
// give the same outcome and bytes: from memory into an output buffer with
// room for anything, where the fast paths read every learnt line and
// item; through a buffer of one byte, too small to hold any value and its
// separator, where the general scan reads everything; through buffers of
// other sizes, which cut the lines and items at every place in turn; and
// through reads that bring a few bytes at a time, as a pipe does. All but
// the first write into output buffers that fill up now and then, where
// learnt lines are left to the scans wherever they do not fit, or into
// one too small for any learnt line.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fake_reads.h"
#include "input.h"
#include "learnt_lines.h"
#include "output.h"

inline constexpr std::size_t kGeneralScanOnly = 1;
inline constexpr std::size_t kBufferSizes[] = {
    kGeneralScanOnly, 2, 3, 5, 6, 7, 11, 64, 97, 300, 700};
// Room for a few learnt lines at most (bitrows's take up to 17 bytes an
// item), or for none.
inline constexpr std::size_t kSmallOutput = 3 * kMaxLineItems * 17;
inline constexpr std::size_t kTinyOutput = 5;
// No input byte makes more output than this: bitrows's "1" at the end of
// the input becomes 16 digits.
inline constexpr std::size_t kMostOutputPerByte = 20;

template <typename Outcome>
struct Converted {
  Outcome outcome;
  std::string bytes;
};

template <typename Convert>
auto convert_every_way(const std::uint8_t* data, std::size_t size, Convert convert) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string from_memory;
  Input memory_input(text);
  Output memory_output(from_memory, std::max(kSmallOutput, kMostOutputPerByte * size));
  const auto outcome = convert(memory_input, memory_output);
  if (!memory_output.flush()) std::abort();
  const Converted<decltype(outcome)> converted{outcome, from_memory};

  const auto same_again = [&](Input& input, std::size_t output_size = kSmallOutput) {
    std::string bytes;
    Output output(bytes, output_size);
    if (convert(input, output) != outcome || !output.flush() || bytes != converted.bytes) {
      std::abort();
    }
  };
  Input memory_again(text);
  same_again(memory_again, kTinyOutput);
  for (const std::size_t buffer_size : kBufferSizes) {
    FakeReads reads{text, {buffer_size}, false, {}, 0};
    Input input = input_from(reads, buffer_size);
    same_again(input);
  }
  FakeReads short_reads{text, {1, 2, 3, 5, 8, 13}, false, {}, 0};
  Input input = input_from(short_reads, 300);
  same_again(input);
  return converted;
}
