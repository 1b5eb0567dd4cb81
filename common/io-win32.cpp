// Opening, reading, writing and closing the run's files, each name opened
// once with the wide API and handed to the C runtime.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <climits>
#include <string>

#include "platform.h"
#include "windows_names.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

Opening open_descriptor(const char* path, DWORD access, DWORD creation, int mode) {
  Opening opened;
  opened.made = true;
  const std::wstring name = wide_of(path);
  const HANDLE handle = CreateFileW(name.c_str(), access, kShareAll, nullptr, creation,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A directory, which is never opened so, holds no file to read or
    // write.
    const DWORD attributes =
        error == ERROR_ACCESS_DENIED ? GetFileAttributesW(name.c_str()) : INVALID_FILE_ATTRIBUTES;
    const bool none =
        error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        error == ERROR_INVALID_NAME ||
        (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    opened.target = none ? kNoFile : kDoubt;
    return opened;
  }
  opened.descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), mode);
  if (opened.descriptor < 0) {
    CloseHandle(handle);
    return opened;
  }
  opened.target = file_of(opened.descriptor);
  return opened;
}

}  // namespace

Opening open_input(const char* path) {
  return open_descriptor(path, GENERIC_READ, OPEN_EXISTING, _O_RDONLY | _O_BINARY);
}

Opening open_output(const char* path) {
  return open_descriptor(path, GENERIC_WRITE, OPEN_ALWAYS, _O_TEXT);
}

bool empty_file(int descriptor) { return _chsize_s(descriptor, 0) == 0; }

bool close_descriptor(int descriptor) { return _close(descriptor) == 0; }

// A pipe or the console, which cannot seek, answers as it may.
bool move_back(int descriptor, std::size_t count) {
  if (count > 0 &&
      GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor))) == FILE_TYPE_DISK) {
    return _lseeki64(descriptor, -static_cast<long long>(count), SEEK_CUR) >= 0;
  }
  return true;
}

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
