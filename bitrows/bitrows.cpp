#include "bitrows.h"

#include "convert.h"
#include "digits.h"

Outcome hex_list_to_rows(Input& hex_list, Output& rows) {
  const auto take = [](HexValue value, Output::Cursor& out, int& on_line) {
    if (!value.fits_32_bits) return Outcome::refused;
    WideDigits digits;
    const bool written = value.bits < kByteDigits.size()
                             ? out.put_item(kByteDigits[value.bits], kDigitCount, on_line)
                             : out.put_item(digits_of(value.bits, digits), on_line);
    return written ? Outcome::converted : Outcome::write_failed;
  };
  return convert_items<kDigitCount>(hex_list, rows, kByteDigits, take);
}
