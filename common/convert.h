// The conversion loop both tools run: every value of the input becomes
// one item of the output, six to a line.
//
// The map. Each turn of the loop takes the text ahead by the first of
// three paths that can, and every path reads exactly what the general
// scan would, so that the bytes written are the same whichever takes
// them:
//
//   1. Learnt lines (learnt_lines.h, .cpp): text that matches the line
//      template, or its first items, compared a block at a time and
//      converted item by item from tables; where it does not match, the
//      items ahead are learnt as a new template first, when a template
//      can hold them.
//   2. The buffered scan (scan_buffered_item() in scan.h): one item,
//      scanned over the bytes in the buffer without a check for each.
//   3. The general scan (scan_item() in scan.h, through Input::Cursor in
//      input.h): one item, refilling the buffer as it goes; it alone reads
//      past the end of what is buffered.
//
// The rules the fast paths rely on, and where each is kept:
//   - After the buffered bytes come kInputPadding bytes of kPaddingByte,
//     which stop every scan (input.h; Input's constructors and refill()
//     write them, Input.PadsWhatItHolds tests them). A template's last
//     block may reach into them (static_assert in learnt_lines.h).
//   - A template is matched only where all of it is buffered
//     (learnt_lines_ahead(), which
//     ConvertItems.MatchesTemplatesOnlyWhereTheBufferHoldsThem tests); a
//     learnt item's separator, and a buffered scan's last byte, lie
//     before the end of the buffer (learn_item(), scan_buffered_item()).
//   - A template holds only items whose every other spelling with the
//     same fixed bytes scans alike, once its digits are hex digits: the
//     digit tables give kNoByte for any that is not, and the items from the
//     first such on are left to the scans (learnt_lines.h's example;
//     learn_item() states the shapes).
//   - Items are written six to a line (kItemsPerLine, output.h), by every
//     path through on_line; a template's items are written ahead of the
//     output's position into the room that convert_unsigned_items()
//     checks, whose need its comment gives and
//     ConvertUnsignedItems.NeedsRoomForEveryItemLineEndAndTheLastBlock
//     pins; convert_items_out_of_line() asks as much, for items of negated
//     bytes at their size.
//   - A tool's tables hold what its take() writes for the same 32 bits:
//     the items of bytes, and those of negated bytes, which signed items
//     of learnt lines take.
//   - The fuzz targets' checks (fuzz/fuzz_input.h) compare every path with
//     the general scan alone, on the corpus in every test run.
#pragma once

#include <cstddef>
#include <optional>

#include "input.h"
#include "learnt_lines.h"
#include "outcome.h"
#include "output.h"
#include "scan.h"

// Reads input to the end of its data and writes each value's item to
// output: the values of learnt lines straight from the tables, items for
// bytes, whose blocks hold ItemSize bytes of item each, and negated for
// the negated bytes ("-0x01" to "-0xff"), NegatedSize bytes of each block
// at the number's low byte (see write_items()); and every other
// value through take(value, out, on_line), which writes it with
// Output::Cursor::put_item (on_line counts the items already on the output
// line) and returns Outcome::converted, or how the conversion ends there.
// Converted when the data ends at the first item that is no number. The
// items of learnt lines without signs come from pairs, where the tool has
// a PairItemTable.
template <std::size_t ItemSize, std::size_t NegatedSize = ItemSize, std::size_t BlockSize,
          std::size_t NegatedBlock, typename Take, typename Pairs = NoPairItems>
Outcome convert_items(Input& input, Output& output, const ItemTable<BlockSize>& items,
                      const ItemTable<NegatedBlock>& negated, Take take, const Pairs& pairs = {}) {
  Input::Cursor in(input);
  Output::Cursor out(output);
  LineTemplate line_template;
  int on_line = 0;
  int scanned = 0;  // items read by the scans since the template took text
  for (;;) {
    if (convert_learnt_lines<ItemSize, NegatedSize>(in, out, line_template, items, negated, pairs,
                                                    on_line, scanned >= kScansBeforeLearning)) {
      scanned = 0;
      continue;
    }
    ++scanned;
    std::optional<HexValue> value;
    if (!scan_buffered_item(in, value)) {
      value = in.out_of_line(scan_item);
      // The general scan may have refilled the buffer, where a line that
      // the end of the last one cut may be whole.
      line_template.cut_at = nullptr;
    }
    if (!value) return input.failed() ? Outcome::read_failed : Outcome::converted;
    if (const Outcome taken = take(*value, out, on_line); taken != Outcome::converted) {
      return taken;
    }
  }
}
