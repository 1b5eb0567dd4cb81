#include "bitrows.h"

#include "convert.h"
#include "digits.h"

RowsOutcome hex_list_to_rows(Input& hex_list, Output& rows) {
  const auto take = [](HexValue value, Output::Cursor& out, int& on_line) {
    if (!value.fits_32_bits) return Taken::refused;
    WideDigits digits;
    const bool written = value.bits < kByteDigits.size()
                             ? out.put_item(kByteDigits[value.bits], kDigitCount, on_line)
                             : out.put_item(digits_of(value.bits, digits), on_line);
    return written ? Taken::written : Taken::write_failed;
  };
  switch (convert_items<kDigitCount>(hex_list, rows, kByteDigits, take)) {
    case ConversionEnd::data_ended:
      return RowsOutcome::converted;
    case ConversionEnd::refused:
      return RowsOutcome::not_32_bit;
    case ConversionEnd::read_failed:
      return RowsOutcome::read_failed;
    case ConversionEnd::write_failed:
      break;
  }
  return RowsOutcome::write_failed;
}
