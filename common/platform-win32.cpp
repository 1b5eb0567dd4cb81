#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <climits>

#include "platform.h"

namespace {

// A disk file is known by its volume and its index there.
std::optional<FileId> disk_file_id(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(handle) != FILE_TYPE_DISK || GetFileInformationByHandle(handle, &info) == 0) {
    return std::nullopt;
  }
  return FileId{info.dwVolumeSerialNumber,
                static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}

}  // namespace

std::optional<FileId> file_id(const char* path) {
  // Opened for no access at all, which any existing file allows; backup
  // semantics let a directory be opened too.
  const HANDLE handle = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<FileId> id = disk_file_id(handle);
  CloseHandle(handle);
  return id;
}

std::optional<FileId> file_id(int descriptor) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  // Anything but a disk file (the console, a pipe, NUL) has no index and
  // is never emptied, so each open one counts as a file of its own.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    return FileId{UINT64_MAX, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle))};
  }
  return disk_file_id(handle);
}

int open_input(const char* path) { return _open(path, _O_RDONLY | _O_BINARY); }

int open_output(const char* path) {
  return _open(path, _O_WRONLY | _O_CREAT | _O_TEXT, _S_IREAD | _S_IWRITE);
}

bool empty_if_regular(int descriptor) {
  struct _stat64 file {};
  if (_fstat64(descriptor, &file) != 0) return false;
  return (file.st_mode & _S_IFMT) != _S_IFREG || _chsize_s(descriptor, 0) == 0;
}

std::FILE* output_stream(int descriptor) { return _fdopen(descriptor, "w"); }

void close_descriptor(int descriptor) { _close(descriptor); }

std::ptrdiff_t read_some(int descriptor, char* buffer, std::size_t size) {
  return _read(descriptor, buffer, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
}

// Windows has neither SIGXFSZ nor SIGPIPE: such writes fail already.
void let_failed_writes_return() {}
