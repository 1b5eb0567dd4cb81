// Runs a conversion on a fuzzer's input in several ways, which must all
// give the same outcome and bytes: from memory, where the fast path reads
// every common item; from a stdio stream through a buffer too small to
// hold a common item, where the general scan reads everything; and through
// buffers of other sizes, which cut the items at every place in turn.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "textio.h"

inline constexpr std::size_t kGeneralScanOnly = 3;
static_assert(kGeneralScanOnly < kCommonItemSize, "the fast path must find no item in the buffer");
inline constexpr std::size_t kStreamBufferSizes[] = {kGeneralScanOnly, 5, 6, 7, 11, 64};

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
  Output memory_output(from_memory, 7);
  const auto outcome = convert(memory_input, memory_output);
  if (!memory_output.flush()) std::abort();

  const Converted<decltype(outcome)> converted{outcome, from_memory};
  if (size == 0) return converted;  // fmemopen takes no empty buffer

  for (const std::size_t buffer_size : kStreamBufferSizes) {
    std::string through_stream;
    std::FILE* stream = fmemopen(const_cast<std::uint8_t*>(data), size, "r");
    if (stream == nullptr) std::abort();
    Input stream_input(stream, buffer_size);
    Output stream_output(through_stream, 5);
    const auto stream_outcome = convert(stream_input, stream_output);
    std::fclose(stream);
    if (!stream_output.flush() || stream_outcome != outcome || through_stream != converted.bytes) {
      std::abort();
    }
  }
  return converted;
}
