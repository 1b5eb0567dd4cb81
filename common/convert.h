// The conversion loop both tools run: every value of the input becomes
// one item of the output, six to a line.
#pragma once

#include <cstddef>
#include <optional>

#include "common_line.h"
#include "input.h"
#include "output.h"
#include "scan.h"

// How a conversion ended: at the first item that is no number, at a read
// or a write that failed, or at a value that the tool refused.
enum class ConversionEnd { data_ended, read_failed, write_failed, refused };

// What a tool did with a value that the general scan read.
enum class Taken { written, write_failed, refused };

// Reads input to the end of its data and writes each value's item to
// output: the common lines and items straight from items, whose blocks
// hold ItemSize bytes of item each, and every other value through
// take(value, out, on_line), which writes it with Output::Cursor::put_item
// (on_line counts the items already on the output line).
template <std::size_t ItemSize, std::size_t BlockSize, typename Take>
ConversionEnd convert_items(Input& input, Output& output, const ItemTable<BlockSize>& items,
                            Take take) {
  Input::Cursor in(input);
  Output::Cursor out(output);
  LineTemplate line_template;
  int on_line = 0;
  for (;;) {
    if (convert_common_line<ItemSize>(in, out, line_template, items, on_line)) continue;
    if (const int byte = in.common_item(); byte >= 0) {
      if (!out.put_item(items[byte], ItemSize, on_line)) return ConversionEnd::write_failed;
      continue;
    }
    const std::optional<HexValue> value = in.out_of_line(scan_item);
    if (!value) return input.failed() ? ConversionEnd::read_failed : ConversionEnd::data_ended;
    switch (take(*value, out, on_line)) {
      case Taken::written:
        break;
      case Taken::write_failed:
        return ConversionEnd::write_failed;
      case Taken::refused:
        return ConversionEnd::refused;
    }
  }
}
