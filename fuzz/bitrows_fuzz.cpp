// Any bytes as a hex list: no crash, and rows of binary digits.
#include <cstdlib>

#include "bitrows.h"
#include "fuzz_input.h"

namespace {

// Lines of '0' and '1' only. A full line holds six values of 16 to 32
// digits and ends in a line end; the last line, without one, holds one to
// five values.
bool is_rows(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (line.find_first_not_of("01") != std::string_view::npos) return false;
    const bool full = end != std::string_view::npos;
    constexpr std::size_t kLeast = 16;
    constexpr std::size_t kMost = 32;
    if (full ? line.size() < 6 * kLeast || line.size() > 6 * kMost
             : line.size() < kLeast || line.size() > 5 * kMost) {
      return false;
    }
    text.remove_prefix(full ? end + 1 : text.size());
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [outcome, bytes] = convert_every_way(data, size, hex_list_to_rows);
  if (outcome == Outcome::read_failed || outcome == Outcome::write_failed || !is_rows(bytes)) {
    std::abort();
  }
  return 0;
}
