// Any bytes as an XBM file: no crash, and a byte list of well-formed items.
#include <cstdlib>

#include "fuzz_input.h"
#include "iconflip.h"

namespace {

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Items of "0x", two lower-case hex digits and ",", with a line end after
// every sixth item and nowhere else.
bool is_byte_list(std::string_view text) {
  constexpr std::size_t kItem = 5;
  for (std::size_t items = 1; !text.empty(); ++items) {
    if (text.size() < kItem || text[0] != '0' || text[1] != 'x' || !is_lower_hex(text[2]) ||
        !is_lower_hex(text[3]) || text[4] != ',') {
      return false;
    }
    text.remove_prefix(kItem);
    if (items % 6 == 0) {
      if (text.empty() || text.front() != '\n') return false;
      text.remove_prefix(1);
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [outcome, bytes] = convert_every_way(data, size, xbm_to_byte_list);
  switch (outcome) {
    case Outcome::converted:
      if (!is_byte_list(bytes)) std::abort();
      break;
    case Outcome::refused:
      if (!bytes.empty()) std::abort();
      break;
    case Outcome::read_failed:  // these reads and writes cannot fail
    case Outcome::write_failed:
    default:
      std::abort();
  }
  return 0;
}
