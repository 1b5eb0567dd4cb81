// Large-file support on 32-bit systems: open and fstat then take files
// past 2 GiB. A feature-test macro, the program's own to define, before
// any system header.
#define _FILE_OFFSET_BITS 64  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#ifdef SYS_openat2
#include <linux/openat2.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include "platform.h"

namespace {

FileId id_of(const struct stat& file) {
  const FileId::Kind kind = S_ISREG(file.st_mode) ? FileId::Kind::regular
                            : S_ISCHR(file.st_mode) || S_ISSOCK(file.st_mode) ? FileId::Kind::stream
                                                                              : FileId::Kind::other;
  return {static_cast<std::uint64_t>(file.st_dev), static_cast<std::uint64_t>(file.st_ino), kind};
}

// Why the name that the last call failed on leads to no file: nothing is
// there, or something may be that cannot be reached.
FoundFile::Kind failure_of(int error) {
  const bool none = error == ENOENT || error == ENOTDIR || error == ELOOP;
  return none ? FoundFile::Kind::none : FoundFile::Kind::unknown;
}

// The decimal number that name is, as the system writes descriptor
// numbers: no sign, no leading zero, and fitting an int.
std::optional<int> descriptor_number(std::string_view name) {
  if (name.empty() || (name[0] == '0' && name.size() > 1)) return std::nullopt;
  int number = 0;
  for (const char digit : name) {
    if (digit < '0' || digit > '9' || number > (INT_MAX - (digit - '0')) / 10) return std::nullopt;
    number = number * 10 + (digit - '0');
  }
  return number;
}

// Opens path as a path only, resolved without the system's links to open
// descriptors; -1 when that fails or the system cannot.
int open_path_without_descriptor_links([[maybe_unused]] const char* path) {
#ifdef SYS_openat2
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(syscall(SYS_openat2, AT_FDCWD, path, &how, sizeof how));
#else
  return -1;
#endif
}

// Calls visit with each descriptor the process holds, until it returns
// true: those that /proc lists, or without /proc every one up to the
// limit on descriptors.
template <typename Visit>
void each_open_descriptor(Visit visit) {
#ifdef SYS_getdents64
  const int listing = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing >= 0) {
    // Each entry: an 8-byte inode, an 8-byte offset, a 2-byte length, a
    // type byte, then the name and its NUL.
    constexpr std::size_t kLengthAt = 16;
    constexpr std::size_t kNameAt = 19;
    std::array<char, 1024> entries;
    bool done = false;
    for (long size;
         !done && (size = syscall(SYS_getdents64, listing, entries.data(), entries.size())) > 0;) {
      for (std::size_t at = 0; !done && at + kNameAt < static_cast<std::size_t>(size);) {
        std::uint16_t length = 0;
        std::memcpy(&length, entries.data() + at + kLengthAt, sizeof length);
        const std::optional<int> number = descriptor_number(entries.data() + at + kNameAt);
        done = number && *number != listing && visit(*number);
        at += std::max<std::size_t>(length, kNameAt + 1);
      }
    }
    close(listing);
    return;
  }
#endif
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  const int most = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, INT_MAX));
  for (int number = 0; number < most; ++number) {
    if (fcntl(number, F_GETFD) >= 0 && visit(number)) return;
  }
}

// Fills descriptor, the lowest that is closed, with an end of a new pipe
// whose other end is closed: standard input reads its end at once, and
// standard output or error write into a pipe that nobody reads.
bool fill_with_pipe(int descriptor) {
  int ends[2] = {-1, -1};
  if (pipe(ends) != 0) return false;
  if (descriptor == 0) return ends[0] == 0 && close(ends[1]) == 0;
  close(ends[0]);
  const bool moved = fcntl(ends[1], F_DUPFD, descriptor) == descriptor;
  close(ends[1]);
  return moved;
}

}  // namespace

Arguments arguments(int argc, char* argv[]) {
  return {{argv + (argc > 0 ? 1 : 0), argv + argc}, nullptr};
}

std::optional<FileId> file_id(int descriptor) {
  struct stat file {};
  if (fstat(descriptor, &file) != 0) return std::nullopt;
  return id_of(file);
}

// Opened as a path only, which any name of an existing file allows, the
// name is resolved as the system resolves it (every link counted) and no
// FIFO is waited for. Resolved first without the system's links to open
// descriptors, which only /proc holds, then with them where that fails.
std::optional<FoundFile> find_file(const char* path) {
  int found = open_path_without_descriptor_links(path);
  // Where the system cannot tell (Linux before 5.6, qemu-user), a name
  // that leads to the file of a given descriptor is taken for it.
  const bool by_descriptor = found < 0;
  if (found < 0) found = open(path, O_PATH | O_CLOEXEC);
  if (found < 0) return FoundFile{failure_of(errno), {}, false};
  struct stat file {};
  const bool identified = fstat(found, &file) == 0;
  close(found);
  if (!identified) return FoundFile{FoundFile::Kind::unknown, {}, false};
  return FoundFile{FoundFile::Kind::file, id_of(file), by_descriptor};
}

// The names that the shell and awk take for open descriptors, as written;
// on a system without /proc the only ones.
std::optional<int> descriptor_named(const char* path) {
  const std::string_view name(path);
  constexpr std::string_view kStandard[] = {"/dev/stdin", "/dev/stdout", "/dev/stderr"};
  for (int descriptor = 0; descriptor < 3; ++descriptor) {
    if (name == kStandard[descriptor]) return descriptor;
  }
  constexpr std::string_view kNumbered = "/dev/fd/";
  if (!name.starts_with(kNumbered)) return std::nullopt;
  // No substr(), whose range check would bring in the C++ runtime's
  // exceptions.
  std::string_view number = name;
  number.remove_prefix(kNumbered.size());
  return descriptor_number(number);
}

std::optional<GivenDescriptor> given_descriptor(int number, std::span<const int> own) {
  if (std::find(own.begin(), own.end(), number) != own.end()) return std::nullopt;
  const int flags = fcntl(number, F_GETFL);
  if (flags < 0) return std::nullopt;
  const int access = (flags & O_PATH) != 0 ? -1 : flags & O_ACCMODE;
  return GivenDescriptor{number, access == O_RDONLY || access == O_RDWR,
                         access == O_WRONLY || access == O_RDWR};
}

std::optional<GivenDescriptor> given_descriptor_of(const FileId& id, bool readable,
                                                   std::span<const int> own) {
  std::optional<GivenDescriptor> usable;
  std::optional<GivenDescriptor> other;
  each_open_descriptor([&](int number) {
    if (std::find(own.begin(), own.end(), number) != own.end()) return false;
    const std::optional<FileId> file = file_id(number);
    if (!file || !same_object(*file, id)) return false;
    const std::optional<GivenDescriptor> given = given_descriptor(number, own);
    if (given && (readable ? given->readable : given->writable)) usable = given;
    if (given && !other) other = given;
    return usable.has_value();
  });
  return usable ? usable : other;
}

void move_back(int descriptor, std::size_t count) {
  if (count > 0) lseek(descriptor, -static_cast<off_t>(count), SEEK_CUR);
}

Opened open_input(const char* path) {
  const int descriptor = open(path, O_RDONLY | O_CLOEXEC);
  return {descriptor, descriptor < 0 ? failure_of(errno) : FoundFile::Kind::file};
}

Opened open_output(const char* path) {
  const int descriptor = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  return {descriptor, descriptor < 0 ? failure_of(errno) : FoundFile::Kind::file};
}

bool empty_file(int descriptor) { return ftruncate(descriptor, 0) == 0; }

bool close_descriptor(int descriptor) { return close(descriptor) == 0; }

std::ptrdiff_t read_some(int descriptor, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = read(descriptor, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

bool write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = write(descriptor, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

bool set_up_process() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free descriptor: this one.
    if (open("/dev/null", O_RDWR) != descriptor && !fill_with_pipe(descriptor)) return false;
  }
  return std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
}
