#include "bitrows.h"

#include "convert.h"
#include "digits.h"
#include "scan.h"

RowsOutcome hex_list_to_rows(Input& hex_list, Output& rows) {
  Input::Cursor in(hex_list);
  Output::Cursor out(rows);
  int on_line = 0;
  for (;;) {
    if (convert_common_line<kDigits>(in, out, kByteDigits, on_line)) continue;
    if (const int byte = in.common_item(); byte >= 0) {
      if (!out.put_item(kByteDigits[byte], kDigits, on_line)) return RowsOutcome::write_failed;
      continue;
    }
    const std::optional<HexValue> value = in.scan_other_item();
    if (!value) return hex_list.failed() ? RowsOutcome::read_failed : RowsOutcome::converted;
    if (!value->fits_32_bits) return RowsOutcome::not_32_bit;
    WideDigits digits;
    const bool written = value->bits < kByteDigits.size()
                             ? out.put_item(kByteDigits[value->bits], kDigits, on_line)
                             : out.put_item(digits_of(value->bits, digits), on_line);
    if (!written) return RowsOutcome::write_failed;
  }
}
