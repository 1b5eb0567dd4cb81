// Runs a conversion on a fuzzer's input twice: once from memory, and once
// from a stdio stream through a tiny buffer, so that every token also gets
// split across refills. Both runs must give the same outcome and bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "textio.h"

template <typename Outcome>
struct Converted {
  Outcome outcome;
  std::string bytes;
};

template <typename Convert>
auto convert_both_ways(const std::uint8_t* data, std::size_t size, Convert convert) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string from_memory;
  Input memory_input(text);
  Output memory_output(from_memory, 7);
  const auto outcome = convert(memory_input, memory_output);
  if (!memory_output.flush()) std::abort();

  if (size > 0) {
    std::string through_stream;
    std::FILE* stream = fmemopen(const_cast<std::uint8_t*>(data), size, "r");
    if (stream == nullptr) std::abort();
    Input stream_input(stream, 3);
    Output stream_output(through_stream, 5);
    const auto stream_outcome = convert(stream_input, stream_output);
    std::fclose(stream);
    if (!stream_output.flush() || stream_outcome != outcome || through_stream != from_memory) {
      std::abort();
    }
  }
  return Converted<decltype(outcome)>{outcome, from_memory};
}
