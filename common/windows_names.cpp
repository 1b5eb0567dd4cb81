#include "windows_names.h"

#include <wchar.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

bool is_high_surrogate(std::uint32_t c) { return c >= 0xd800 && c < 0xdc00; }
bool is_low_surrogate(std::uint32_t c) { return c >= 0xdc00 && c < 0xe000; }

// Whether name begins with prefix, in either case.
bool begins_with(std::wstring_view name, std::wstring_view prefix) {
  return name.size() >= prefix.size() && _wcsnicmp(name.data(), prefix.data(), prefix.size()) == 0;
}

}  // namespace

std::string wtf8_of(const wchar_t* wide) {
  std::string name;
  for (const wchar_t* p = wide; *p != 0; ++p) {
    std::uint32_t c = static_cast<std::uint16_t>(*p);
    if (is_high_surrogate(c) && is_low_surrogate(static_cast<std::uint16_t>(p[1]))) {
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
    bool valid = (lead < 0x80 || lead >= 0xc0) && lead < 0xf8 && i + length <= name.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(name[i + k]);
      valid = (next & 0xc0) == 0x80;
      c = c << 6 | (next & 0x3f);
    }
    if (!valid) {
      wide += static_cast<wchar_t>(0xfffd);
      ++i;
      continue;
    }
    if (c >= 0x10000) {
      wide += static_cast<wchar_t>(0xd800 + ((c - 0x10000) >> 10));
      wide += static_cast<wchar_t>(0xdc00 + ((c - 0x10000) & 0x3ff));
    } else {
      wide += static_cast<wchar_t>(c);
    }
    i += length;
  }
  return wide;
}

PipeName names_pipe(const std::wstring& name) {
  if (name.empty()) return PipeName::no;
  std::wstring full = name;
  if (!begins_with(name, L"\\\\?\\")) {
    const DWORD size = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (size == 0) return PipeName::maybe;
    full.assign(size, L'\0');
    const DWORD length = GetFullPathNameW(name.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return PipeName::maybe;
    full.resize(length);
  }
  const std::size_t host_end = full.find(L'\\', 2);
  if (!begins_with(full, L"\\\\") || host_end == std::wstring::npos || host_end == 2) {
    return PipeName::no;
  }
  const std::wstring_view after_host = std::wstring_view(full).substr(host_end + 1);
  constexpr std::wstring_view kPipes[] = {L"pipe\\", L"GLOBALROOT\\Device\\NamedPipe\\"};
  if (std::any_of(std::begin(kPipes), std::end(kPipes), [after_host](std::wstring_view pipes) {
        return begins_with(after_host, pipes) && after_host.size() > pipes.size();
      })) {
    return PipeName::yes;
  }
  return begins_with(after_host, L"GLOBALROOT\\") ? PipeName::maybe : PipeName::no;
}
