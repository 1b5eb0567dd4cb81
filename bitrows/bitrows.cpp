#include "bitrows.h"

#include "digits.h"
#include "scan.h"

namespace {

constexpr int kValuesPerLine = 6;

}  // namespace

RowsOutcome hex_list_to_rows(Input& hex_list, Output& rows) {
  Input::Cursor in(hex_list);
  Output::Cursor out(rows);
  for (;;) {
    // Unrolled, the loop needs no count of the values on the line.
#pragma GCC unroll 6
    for (int i = 0; i < kValuesPerLine; ++i) {
      if (const int byte = in.common_item(); byte >= 0) [[likely]] {
        if (!out.put_first(kByteDigits[byte], kDigits)) return RowsOutcome::write_failed;
        continue;
      }
      const std::optional<HexValue> value = in.scan_other_item();
      if (!value) return hex_list.failed() ? RowsOutcome::read_failed : RowsOutcome::converted;
      if (!value->fits_32_bits) return RowsOutcome::not_32_bit;
      WideDigits digits;
      const bool written = value->bits < kByteDigits.size()
                               ? out.put_first(kByteDigits[value->bits], kDigits)
                               : out.put(digits_of(value->bits, digits));
      if (!written) return RowsOutcome::write_failed;
    }
    if (!out.put("\n")) return RowsOutcome::write_failed;
  }
}
