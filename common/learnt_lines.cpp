#include "learnt_lines.h"

#include <span>

namespace {

std::size_t blocks_of(std::size_t bytes) { return (bytes + kLineBlock - 1) / kLineBlock; }

// The last block of a template may reach past its end, and nothing there
// counts. That block is gone over whole, in a loop of fixed length that
// the compiler makes no call of: the programs import no memset(), which
// every run would resolve at its start.
void clear_past_end(LineTemplate& line_template) {
  const std::size_t last = (line_template.blocks - 1) * kLineBlock;
  for (std::size_t i = last; i < last + kLineBlock; ++i) {
    if (i >= line_template.size) line_template.mask[i] = line_template.expected[i] = 0;
  }
}

// Mask bytes that keep every bit, copied rather than set: memcpy() is
// imported for the copies of the template, memset() is not.
constexpr std::array<char, kMaxLineSize> kWholeBytes = [] {
  std::array<char, kMaxLineSize> bytes{};
  for (char& byte : bytes) byte = static_cast<char>(0xff);
  return bytes;
}();

bool is_line_end(char c) { return c == '\n' || c == '\r'; }

// The white space at p, up to the next other byte; the padding ends it at
// the latest. line_end tells whether it holds a line end.
const char* skip_space(const char* p, bool& line_end) {
  line_end = false;
  for (; kCharClass[static_cast<unsigned char>(*p)] == kSpace; ++p) {
    line_end = line_end || is_line_end(*p);
  }
  return p;
}

// An item that a template holds, at the first byte after its white space.
// (cppcheck sees no use of the members that are read through an optional.)
struct LearntItem {
  // cppcheck-suppress unusedStructMember
  const char* digits;
  std::uint8_t shape;
  // cppcheck-suppress unusedStructMember
  const char* x;  // of "0x" or "0X" before the digits; nullptr for none
  // cppcheck-suppress unusedStructMember
  const char* next;  // after the separator
};

// The item at p when a template can hold it: an optional sign, an optional
// "0x" or "0X", one or two hex digits, or two after zeros, and a separator
// before end that is no hex digit. A lone digit without the prefix may not
// be followed by an x, which would make a "0" the start of a prefix. The
// zeros are fixed bytes of the template, as the prefix is: "0x0ab" reads
// as "0xab" does, and any other digit in their place fails the template.
// Inlined into both callers, so that the item is returned in registers.
[[gnu::always_inline]] inline std::optional<LearntItem> learn_item(const char* p, const char* end) {
  std::uint8_t shape = 0;
  if (*p == '-') shape = kNegative;
  if (*p == '-' || *p == '+') ++p;
  // "0x" without a digit after it reads as 0 and leaves the next byte as
  // the separator: no template holds that.
  const bool prefix = p[0] == '0' && (static_cast<unsigned char>(p[1]) | 0x20U) == 'x';
  const char* const x = prefix ? p + 1 : nullptr;
  if (prefix) {
    if (hex_digit(p[2]) >= 16) return std::nullopt;
    p += 2;
  }
  const char* const first = p;
  while (hex_digit(*p) < 16) ++p;  // the padding stops it
  const std::ptrdiff_t count = p - first;
  if (count == 0 || p >= end) return std::nullopt;
  const char* const digits = count > 2 ? p - 2 : first;
  if (!std::all_of(first, digits, [](char c) { return c == '0'; })) return std::nullopt;
  if (count == 1) {
    if (!prefix && (static_cast<unsigned char>(*p) | 0x20U) == 'x') return std::nullopt;
    shape |= kOneDigit;
  }
  return LearntItem{digits, shape, x, p + 1};
}

// The 8-byte words of the template's mask and expected bytes from i,
// and of the text at p; whether (text & mask) == expected in all of them.
bool word_matches(const char* p, const LineTemplate& line_template, std::size_t i) {
  std::uint64_t bytes;
  std::uint64_t mask;
  std::uint64_t expected;
  std::memcpy(&bytes, p + i, 8);
  std::memcpy(&mask, line_template.mask.data() + i, 8);
  std::memcpy(&expected, line_template.expected.data() + i, 8);
  return (bytes & mask) == expected;
}

// Whether the text at p has the shape of the template's first size bytes;
// the digits are not looked at.
bool has_shape(const char* p, const LineTemplate& line_template, std::size_t size) {
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    if (!word_matches(p, line_template, i)) return false;
  }
  for (; i < size; ++i) {
    if ((p[i] & line_template.mask[i]) != line_template.expected[i]) return false;
  }
  return true;
}

// The template's expected bytes from from up to its blocks' end, from the
// text at start and the mask, which is set that far.
void set_expected(LineTemplate& line_template, const char* start, std::size_t from) {
  // A word at a time, from the word that holds from: the bytes before it
  // get the values they have already.
  const std::size_t end = line_template.blocks * kLineBlock;
  for (std::size_t i = from / 8 * 8; i < end; i += 8) {
    std::uint64_t text;
    std::uint64_t mask;
    std::memcpy(&text, start + i, 8);
    std::memcpy(&mask, line_template.mask.data() + i, 8);
    text &= mask;
    std::memcpy(line_template.expected.data() + i, &text, 8);
  }
}

// Learns the line at line, whose first byte is at offset from the start of
// the template, into the template after its first items: its items up to
// the white space that holds the next line end, kMaxLineSize, end, or an
// item that a template cannot hold. Where the line ends, and how many items
// it has; whole tells whether it ends at a line end, cut whether an item
// that the buffer's end cuts ends it.
struct LearntLine {
  const char* next;
  std::size_t items;
  bool whole;
  bool cut;  // by the end of the buffer, inside an item
};
LearntLine learn_line(LineTemplate& line_template, const char* start, const char* line,
                      std::size_t first_item, const char* end) {
  std::size_t items = first_item;
  const char* next = line;
  bool whole = false;
  bool cut = false;
  // All bytes count, and then the items' digits and x's are taken out.
  const auto offset = static_cast<std::size_t>(line - start);
  std::memcpy(line_template.mask.data() + offset, kWholeBytes.data(), kMaxLineSize - offset);
  for (;;) {
    bool line_end = false;
    const char* const item = skip_space(next, line_end);
    if (line_end && items > first_item) {
      whole = true;
      break;
    }
    const std::optional<LearntItem> learnt = learn_item(item, end);
    if (!learnt) {
      // Whether the item goes on past the buffer, as the scan reads it.
      BufferedBytes bytes{item};
      scan_hex_with(bytes);
      cut = bytes.p >= end;
      break;
    }
    if (static_cast<std::size_t>(learnt->next - start) > kMaxLineSize) break;
    const auto digits_at = static_cast<std::size_t>(learnt->digits - start);
    line_template.digits_at[items] = static_cast<std::uint16_t>(digits_at);
    line_template.shapes[items] = learnt->shape;
    ++items;
    // Every byte counts but the digits, and the case of the x.
    if (learnt->x != nullptr) {
      line_template.mask[static_cast<std::size_t>(learnt->x - start)] = static_cast<char>(~0x20);
    }
    line_template.mask[digits_at] = 0;
    if ((learnt->shape & kOneDigit) == 0) line_template.mask[digits_at + 1] = 0;
    next = learnt->next;
  }
  return {next, items - first_item, whole, cut};
}

// Takes as many repeats of the template's lines as match and fit into it,
// which then costs its checks once for them all.
void repeat_lines(LineTemplate& line_template, const char* start, const char* end) {
  const std::size_t size = line_template.size;
  const std::size_t items = line_template.items;
  std::size_t repeats = 1;
  while ((repeats + 1) * size <= kMaxLineSize &&
         (repeats + 1) * size <= static_cast<std::size_t>(end - start) &&
         blocks_match(start + repeats * size, line_template)) {
    ++repeats;
  }
  if (repeats == 1) return;
  // The lines so far are copied after themselves, doubling them each time:
  // few copies, each of many bytes.
  for (std::size_t have = 1; have < repeats;) {
    const std::size_t copies = std::min(have, repeats - have);
    std::memcpy(line_template.mask.data() + have * size, line_template.mask.data(), copies * size);
    std::memcpy(line_template.expected.data() + have * size, line_template.expected.data(),
                copies * size);
    std::memcpy(line_template.shapes.data() + have * items, line_template.shapes.data(),
                copies * items);
    const auto offset = static_cast<std::uint16_t>(have * size);
    std::uint16_t* const to = line_template.digits_at.data() + have * items;
    const std::uint16_t* const from = line_template.digits_at.data();
    for (std::size_t i = 0; i < copies * items; ++i) {
      to[i] = static_cast<std::uint16_t>(from[i] + offset);
    }
    have += copies;
  }
  line_template.size = repeats * size;
  line_template.items = repeats * items;
  line_template.blocks = blocks_of(line_template.size);
  clear_past_end(line_template);
}

}  // namespace

bool holds_line_end(const char* text, const char* end) {
  bool line_end = false;
  return std::find_if(skip_space(text, line_end), end, is_line_end) != end;
}

std::size_t items_matched(const char* text, const LineTemplate& line_template, std::size_t size) {
  // The first byte that differs, a word at a time, then byte by byte.
  std::size_t differs = 0;
  while (differs + 8 <= size && word_matches(text, line_template, differs)) differs += 8;
  while (differs < size &&
         (text[differs] & line_template.mask[differs]) == line_template.expected[differs]) {
    ++differs;
  }
  // The items lie in order, and so do their ends.
  std::size_t matched = 0;
  std::size_t unmatched = line_template.items;
  while (matched < unmatched) {
    const std::size_t middle = matched + (unmatched - matched) / 2;
    if (end_of_item(line_template, middle) <= differs) {
      matched = middle + 1;
    } else {
      unmatched = middle;
    }
  }
  return matched;
}

bool learn_lines(LineTemplate& line_template, const char* start, const char* end) {
  const auto buffered = static_cast<std::size_t>(end - start);
  // Lines of the shape learnt last, before its repeats, are taken as they
  // are: at a line start after a refill, and near the end of the buffer,
  // where fewer repeats fit.
  if (line_template.period > 0 && line_template.period <= buffered &&
      has_shape(start, line_template, line_template.period)) {
    line_template.size = line_template.period;
    line_template.items = line_template.period_items;
    line_template.blocks = blocks_of(line_template.size);
    clear_past_end(line_template);
    repeat_lines(line_template, start, end);
    return true;
  }

  // The first item first, so that the template is kept as it was when
  // there is none to learn.
  bool line_end = false;
  const char* const first = skip_space(start, line_end);
  const std::optional<LearntItem> item = learn_item(first, end);
  if (!item || static_cast<std::size_t>(item->next - start) > kMaxLineSize) return false;

  // The first line, then, when it is a whole line, whole lines up to the
  // first that has its shape. The rest of a line is learnt alone: the
  // next line start learns the lines.
  const LearntLine first_line = learn_line(line_template, start, start, 0, end);
  // A line that the end of the buffer cuts is left to the scans: learnt,
  // its first items would match every line after the refill, and leave
  // their last items to the scans too.
  if (first_line.cut) {
    line_template.size = line_template.items = line_template.period = 0;
    line_template.cut_at = end;
    return false;
  }
  const auto first_size = static_cast<std::size_t>(first_line.next - start);
  line_template.size = first_size;
  line_template.blocks = blocks_of(first_size);
  clear_past_end(line_template);
  set_expected(line_template, start, 0);
  std::size_t size = first_size;
  std::size_t items = first_line.items;
  for (bool whole = first_line.whole && line_end; whole;) {
    const char* const line = start + size;
    if (size + first_size <= buffered && has_shape(line, line_template, first_size)) break;
    const LearntLine next = learn_line(line_template, start, line, items, end);
    whole = next.whole;
    if (!whole) break;
    size = static_cast<std::size_t>(next.next - start);
    items += next.items;
  }
  line_template.size = line_template.period = size;
  line_template.items = line_template.period_items = items;
  line_template.blocks = blocks_of(size);
  const auto shapes = std::span(line_template.shapes).first(items);
  const auto all_are = [&shapes](auto is) { return std::all_of(shapes.begin(), shapes.end(), is); };
  line_template.kind = all_are([](std::uint8_t shape) { return shape == 0; })
                           ? LineItems::two_digits
                       : all_are([](std::uint8_t shape) { return (shape & kNegative) == 0; })
                           ? LineItems::unsigned_digits
                       : all_are([](std::uint8_t shape) { return shape == kNegative; })
                           ? LineItems::negative_two_digits
                           : LineItems::any;
  clear_past_end(line_template);
  set_expected(line_template, start, first_size);
  repeat_lines(line_template, start, end);
  return true;
}
