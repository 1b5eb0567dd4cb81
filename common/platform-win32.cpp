#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <wchar.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "platform.h"
#include "windows_names.h"

namespace {

// A disk file is known by its volume and its index there.
std::optional<FileId> disk_file_id(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(handle) != FILE_TYPE_DISK || GetFileInformationByHandle(handle, &info) == 0) {
    return std::nullopt;
  }
  return FileId{info.dwVolumeSerialNumber,
                static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow, true};
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens a name with the wide API and hands the handle to the C runtime.
int open_descriptor(const char* path, DWORD access, DWORD creation, int mode) {
  const std::wstring name = wide_of(path);
  if (names_pipe(name) != PipeName::no) creation = OPEN_EXISTING;
  const HANDLE handle = CreateFileW(name.c_str(), access, kShareAll, nullptr, creation,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  const int descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), mode);
  if (descriptor < 0) CloseHandle(handle);
  return descriptor;
}

}  // namespace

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

FoundFile find_file(const char* path) {
  const std::wstring name = wide_of(path);
  // Looking a pipe up would take its connection.
  switch (names_pipe(name)) {
    case PipeName::yes:
      return {FoundFile::Kind::stream, {}};
    case PipeName::maybe:
      return {FoundFile::Kind::unknown, {}};
    case PipeName::no:
      break;
  }
  // Opened for no access at all, which any existing file allows; backup
  // semantics let a directory be opened too.
  const HANDLE handle = CreateFileW(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const bool none = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                      error == ERROR_INVALID_NAME;
    return {none ? FoundFile::Kind::none : FoundFile::Kind::unknown, {}};
  }
  const std::optional<FileId> id = disk_file_id(handle);
  CloseHandle(handle);
  // A device (NUL, the console) is never emptied, and loses nothing.
  if (!id) return {FoundFile::Kind::stream, {}};
  return {FoundFile::Kind::file, *id};
}

std::optional<FileId> file_id(int descriptor) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  // Anything but a disk file (the console, a pipe, NUL) has no index and
  // is never emptied, so each open one counts as a file of its own.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    return FileId{kStreamVolume,
                  static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle)), false};
  }
  return disk_file_id(handle);
}

DescriptorName descriptor_named(const char*) { return {DescriptorName::Kind::none, -1}; }

int duplicate_descriptor(int descriptor) { return _dup(descriptor); }

void move_back(int descriptor, std::size_t count) {
  if (count > 0) _lseeki64(descriptor, -static_cast<long long>(count), SEEK_CUR);
}

int open_input(const char* path) {
  return open_descriptor(path, GENERIC_READ, OPEN_EXISTING, _O_RDONLY | _O_BINARY);
}

int open_output(const char* path) {
  return open_descriptor(path, GENERIC_WRITE, OPEN_ALWAYS, _O_TEXT);
}

bool empty_if_regular(int descriptor) {
  struct _stat64 file {};
  if (_fstat64(descriptor, &file) != 0) return false;
  return (file.st_mode & _S_IFMT) != _S_IFREG || _chsize_s(descriptor, 0) == 0;
}

bool close_descriptor(int descriptor) { return _close(descriptor) == 0; }

// A pipe whose writer has closed its end (ERROR_BROKEN_PIPE, which the C
// runtime reads as the end) or whose server has disconnected it
// (ERROR_PIPE_NOT_CONNECTED, which it takes for an error) has ended alike.
std::ptrdiff_t read_some(int descriptor, char* buffer, std::size_t size) {
  const int got =
      _read(descriptor, buffer, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
  if (got < 0 && _doserrno == ERROR_PIPE_NOT_CONNECTED) return 0;
  return got;
}

// In text mode the count that _write returns is of the bytes given, before
// each line end became two.
bool write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto size = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1 << 30));
    const int put = _write(descriptor, bytes.data(), size);
    if (put <= 0) return false;
    bytes.remove_prefix(std::min(static_cast<std::size_t>(put), bytes.size()));
  }
  return true;
}

// Windows has neither SIGXFSZ nor SIGPIPE: such writes fail already. A
// standard handle that is missing is no descriptor a file can take.
bool set_up_process() { return true; }
