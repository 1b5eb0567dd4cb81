/*
 * Converts names one character at a time through a 32-bit value: wtf8_of joins surrogate pairs and
 * writes one to four bytes, and wide_of gathers such bytes and splits large values into pairs
 * again.
 */
#include "windows_names.h"

#include <cstdint>

namespace {

bool is_high_surrogate(std::uint32_t c) { return c >= 0xd800 && c < 0xdc00; }
bool is_low_surrogate(std::uint32_t c) { return c >= 0xdc00 && c < 0xe000; }

}  // namespace

std::string wtf8_of(const wchar_t* wide) {
  std::string name;
  for (const wchar_t* p = wide; *p != 0; ++p) {
    std::uint32_t c = static_cast<std::uint16_t>(*p);
    // At the last unit p[1] is the terminating zero, no low surrogate, so a high one there stays
    // alone.
    if (is_high_surrogate(c) && is_low_surrogate(static_cast<std::uint16_t>(p[1]))) {
      // 0xd83d, 0xde00 give 0x10000 + 0xf400 + 0x200 = 0x1f600.
      c = 0x10000 + ((c - 0xd800) << 10) + (static_cast<std::uint16_t>(p[1]) - 0xdc00);
      ++p;
    }
    if (c < 0x80) {
      name += static_cast<char>(c);
    } else if (c < 0x800) {
      name += static_cast<char>(0xc0 | c >> 6);
      name += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
      name += static_cast<char>(0xe0 | c >> 12);
      name += static_cast<char>(0x80 | (c >> 6 & 0x3f));
      name += static_cast<char>(0x80 | (c & 0x3f));
    } else {
      name += static_cast<char>(0xf0 | c >> 18);
      name += static_cast<char>(0x80 | (c >> 12 & 0x3f));
      name += static_cast<char>(0x80 | (c >> 6 & 0x3f));
      name += static_cast<char>(0x80 | (c & 0x3f));
    }
  }
  return name;
}

std::wstring wide_of(std::string_view name) {
  std::wstring wide;
  for (std::size_t i = 0; i < name.size();) {
    const auto lead = static_cast<unsigned char>(name[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
    std::uint32_t c = length == 1 ? lead : lead & (0x7f >> length);
    // A stray continuation byte got length 2 above and is refused here; the size check keeps
    // name[i + k] within the name.
    bool valid = (lead < 0x80 || lead >= 0xc0) && lead < 0xf8 && i + length <= name.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(name[i + k]);
      valid = (next & 0xc0) == 0x80;
      c = c << 6 | (next & 0x3f);
    }
    if (!valid) {
      wide += static_cast<wchar_t>(0xfffd);
      // Only one byte is passed, so the next is tried as a lead: a cut-off 0xe2 0x82 gives two
      // U+FFFD.
      ++i;
      continue;
    }
    if (c >= 0x10000) {
      wide += static_cast<wchar_t>(0xd800 + ((c - 0x10000) >> 10));
      wide += static_cast<wchar_t>(0xdc00 + ((c - 0x10000) & 0x3ff));
    } else {
      // Lone surrogates pass through here: 0xed 0xa0 0x80 gives 0xd800.
      wide += static_cast<wchar_t>(c);
    }
    i += length;
  }
  return wide;
}
