// The process around a run: its arguments as Windows holds them, its
// streams as they are.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform.h"
#include "windows_names.h"

// The C runtime's argv holds the names in the ANSI code page, which maps
// what it cannot hold to look-alikes: the names are taken from the UTF-16
// command line instead, into one block: their pointers, then their bytes.
Arguments arguments(int, char*[]) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return {};
  std::vector<std::string> converted;
  std::size_t size = 0;
  for (int i = 1; i < count; ++i) {
    converted.push_back(wtf8_of(wide[i]));
    size += sizeof(char*) + converted.back().size() + 1;
  }
  LocalFree(wide);
  Buffer storage = allocate_buffer(size);
  if (!storage) return {};
  const auto pointers = reinterpret_cast<char**>(storage.get());
  char* next = storage.get() + converted.size() * sizeof(char*);
  for (std::size_t i = 0; i < converted.size(); ++i) {
    pointers[i] = next;
    next = std::copy(converted[i].begin(), converted[i].end(), next);
    *next++ = '\0';
  }
  return {{pointers, converted.size()}, std::move(storage)};
}

// Windows has neither SIGXFSZ nor SIGPIPE: such writes fail already. A
// standard handle that is missing is no descriptor a file can take.
SetUp set_up_process() { return {{-1, -1, -1}, true}; }
