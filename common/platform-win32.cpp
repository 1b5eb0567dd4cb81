#include <fcntl.h>
#include <io.h>
#include <wchar.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform.h"
#include "windows_names.h"

namespace {

// A disk file is known by its volume and its index there. A handle that
// the parent opened may answer only FileIdInfo, whose volume it may leave
// unknown (0); that index is the same as the other's.
std::optional<FileId> disk_file_id(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(handle, &info) != 0) {
    const bool directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return FileId{info.dwVolumeSerialNumber,
                  static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow,
                  directory ? FileId::Kind::other : FileId::Kind::regular};
  }
  FILE_ID_INFO id{};
  if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id) == 0) return std::nullopt;
  std::uint64_t index = 0;
  std::memcpy(&index, id.FileId.Identifier, sizeof index);
  return FileId{id.VolumeSerialNumber, index, FileId::Kind::regular, id.VolumeSerialNumber != 0};
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens a name with the wide API, the only opening of it, and hands the
// handle to the C runtime.
Opened open_descriptor(const char* path, DWORD access, DWORD creation, int mode) {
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
    return {-1, none ? FoundFile::Kind::none : FoundFile::Kind::unknown};
  }
  const int descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), mode);
  if (descriptor < 0) CloseHandle(handle);
  return {descriptor, descriptor < 0 ? FoundFile::Kind::unknown : FoundFile::Kind::file};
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

std::optional<FileId> file_id(int descriptor) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  // Anything but a disk file (the console, a pipe, NUL) has no index and
  // is never emptied, so each open one counts as a file of its own.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    return FileId{0, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle)),
                  FileId::Kind::stream};
  }
  return disk_file_id(handle);
}

// A name is looked up only by opening it: looking a pipe up would take
// its server's one connection.
std::optional<FoundFile> find_file(const char*) { return std::nullopt; }

// Windows has no names for descriptors.
std::optional<int> descriptor_named(const char*) { return std::nullopt; }

// Only the standard streams are given: standard input to read, standard
// output and error to write.
std::optional<GivenDescriptor> given_descriptor(int number, std::span<const int> own) {
  if (number < 0 || number > 2 || std::find(own.begin(), own.end(), number) != own.end() ||
      reinterpret_cast<HANDLE>(_get_osfhandle(number)) == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  return GivenDescriptor{number, number == 0, number != 0};
}

std::optional<GivenDescriptor> given_descriptor_of(const FileId& id, bool readable,
                                                   std::span<const int> own) {
  std::optional<GivenDescriptor> other;
  for (int number = 0; number <= 2; ++number) {
    const std::optional<GivenDescriptor> given = given_descriptor(number, own);
    const std::optional<FileId> file = given ? file_id(number) : std::nullopt;
    if (!file || !same_object(*file, id)) continue;
    if (readable ? given->readable : given->writable) return given;
    if (!other) other = given;
  }
  return other;
}

void move_back(int descriptor, std::size_t count) {
  if (count > 0) _lseeki64(descriptor, -static_cast<long long>(count), SEEK_CUR);
}

Opened open_input(const char* path) {
  return open_descriptor(path, GENERIC_READ, OPEN_EXISTING, _O_RDONLY | _O_BINARY);
}

Opened open_output(const char* path) {
  return open_descriptor(path, GENERIC_WRITE, OPEN_ALWAYS, _O_TEXT);
}

bool empty_file(int descriptor) { return _chsize_s(descriptor, 0) == 0; }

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
std::optional<FilledStreams> set_up_process() { return FilledStreams{-1, -1, -1}; }

char* take_memory(std::size_t size) { return static_cast<char*>(std::malloc(size)); }

void give_back_memory(char* memory, std::size_t /*size*/) { std::free(memory); }
