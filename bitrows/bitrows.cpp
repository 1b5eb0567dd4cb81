/*
 * Text that matches a learnt line is copied from the two digit tables, and every other value
 * passes through take, which has to write the same bytes for the same value.
 */
#include "bitrows.h"

#include "convert.h"
#include "digits.h"

Outcome hex_list_to_rows(Input& hex_list, Output& rows) {
  const auto take = [](HexValue value, Output::Cursor& out, int& on_line) {
    if (!value.fits_32_bits) return Outcome::refused;
    if (value.bits < kByteValues) {
      return out.put_item(kByteDigits[value.bits], kDigitCount, on_line) ? Outcome::converted
                                                                         : Outcome::write_failed;
    }
    // All 32 digits, as every negative number has, are copied in one go.
    WideDigits digits;
    // 0x12345 is 17 bits wide, so the view covers the last 17 characters of digits; it points into
    // digits.
    const std::string_view all = digits_of(value.bits, digits);
    const bool written = all.size() == digits.size() ? out.put_item(digits, digits.size(), on_line)
                                                     : out.put_item(all, on_line);
    return written ? Outcome::converted : Outcome::write_failed;
  };
  return convert_items<kDigitCount, kNegatedDigitCount>(hex_list, rows, kByteDigits,
                                                        kNegatedByteDigits, take);
}
