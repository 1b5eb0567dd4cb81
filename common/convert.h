// The conversion loop both tools run: every value of the input becomes
// one item of the output, six to a line.
#pragma once

#include <cstddef>
#include <optional>

#include "input.h"
#include "learnt_lines.h"
#include "outcome.h"
#include "output.h"
#include "scan.h"

// Reads input to the end of its data and writes each value's item to
// output: the learnt lines of byte items straight from items, whose
// blocks hold ItemSize bytes of item each, and every other value through
// take(value, out, on_line), which writes it with Output::Cursor::put_item
// (on_line counts the items already on the output line) and returns
// Outcome::converted, or how the conversion ends there. Converted when the
// data ends at the first item that is no number.
template <std::size_t ItemSize, std::size_t BlockSize, typename Take>
Outcome convert_items(Input& input, Output& output, const ItemTable<BlockSize>& items, Take take) {
  Input::Cursor in(input);
  Output::Cursor out(output);
  LineTemplate line_template;
  int on_line = 0;
  bool after_lines = false;  // the text before was taken by the template
  for (;;) {
    if (const std::optional<Outcome> taken = convert_learnt_lines<ItemSize>(
            in, out, line_template, items, take, on_line, after_lines)) {
      if (*taken != Outcome::converted) return *taken;
      after_lines = true;
      continue;
    }
    after_lines = false;
    std::optional<HexValue> value;
    if (!scan_buffered_item(in, value)) value = in.out_of_line(scan_item);
    if (!value) return input.failed() ? Outcome::read_failed : Outcome::converted;
    if (const Outcome taken = take(*value, out, on_line); taken != Outcome::converted) {
      return taken;
    }
  }
}
