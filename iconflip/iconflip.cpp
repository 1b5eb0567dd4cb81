#include "iconflip.h"

#include <array>

#include "convert.h"
#include "scan.h"

namespace {

constexpr int kSide = 48;

constexpr int reversed_bits(int v) {
  int result = 0;
  for (int i = 0; i < 8; ++i) {
    if ((v & (1 << i)) != 0) result |= 1 << (7 - i);
  }
  return result;
}

// The item "0xNN," that each input byte becomes, indexed by the input byte,
// with room to spare so that it can be copied as one 8-byte word.
constexpr std::size_t kItemSize = 5;
constexpr ItemTable<8> kItems = [] {
  constexpr std::string_view kHexDigits = "0123456789abcdef";
  ItemTable<8> items{};
  for (int byte = 0; byte < 256; ++byte) {
    const int r = reversed_bits(byte);
    items[byte] = {'0', 'x', kHexDigits[r >> 4], kHexDigits[r & 0xf], ',', '\0', '\0', '\0'};
  }
  return items;
}();
// The same items, one for each pair of hex digits as the text holds them.
constexpr PairItemTable kPairItems = pair_items<kItemSize>(kItems);

}  // namespace

int bit_transpose(int v) { return reversed_bits(v); }

int getdim(Input& xbm) {
  if (!skip_word(xbm) || !skip_word(xbm)) return 0;
  return scan_decimal(xbm).value_or(0);
}

Outcome xbm_to_byte_list(Input& xbm, Output& byte_list) {
  const int width = getdim(xbm);
  const int height = getdim(xbm);
  if (xbm.failed()) return Outcome::read_failed;
  if (width != kSide || height != kSide) return Outcome::refused;
  if (!skip_past(xbm, '{')) return xbm.failed() ? Outcome::read_failed : Outcome::refused;
  // Every value is taken: only its low 8 bits count.
  const auto take = [](HexValue value, Output::Cursor& out, int& on_line) {
    return out.put_item(kItems[value.bits & 0xffU], kItemSize, on_line) ? Outcome::converted
                                                                        : Outcome::write_failed;
  };
  // A negated byte's item, too, is that of its low byte.
  return convert_items<kItemSize>(xbm, byte_list, kItems, kItems, take, kPairItems);
}
