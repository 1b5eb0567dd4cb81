// Large-file support on 32-bit systems: open and fstat then take files
// past 2 GiB. A feature-test macro, the program's own to define, before
// any system header.
#define _FILE_OFFSET_BITS 64  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>

#include "platform.h"

namespace {

// A terminal or a socket: what is written to it is never read back.
bool is_stream(const struct stat& file) { return S_ISCHR(file.st_mode) || S_ISSOCK(file.st_mode); }

FileId id_of(const struct stat& file) {
  return {static_cast<std::uint64_t>(file.st_dev), static_cast<std::uint64_t>(file.st_ino),
          S_ISREG(file.st_mode)};
}

// The decimal number that name is, as the system writes descriptor
// numbers: no sign, no leading zero, and fitting an int.
std::optional<int> descriptor_number(std::string_view name) {
  if (name.empty() || name.size() > 9 || (name[0] == '0' && name.size() > 1)) return std::nullopt;
  int number = 0;
  for (const char digit : name) {
    if (digit < '0' || digit > '9') return std::nullopt;
    number = number * 10 + (digit - '0');
  }
  return number;
}

// The names that the shell and awk take for open descriptors, as written;
// on a system without /proc the only ones.
std::optional<int> literal_descriptor(std::string_view path) {
  constexpr std::string_view kStandard[] = {"/dev/stdin", "/dev/stdout", "/dev/stderr"};
  for (int descriptor = 0; descriptor < 3; ++descriptor) {
    if (path == kStandard[descriptor]) return descriptor;
  }
  constexpr std::string_view kNumbered = "/dev/fd/";
  if (!path.starts_with(kNumbered)) return std::nullopt;
  path.remove_prefix(kNumbered.size());
  return descriptor_number(path);
}

// Whether dir is a directory of the process's own descriptors, whose
// entries are the descriptors themselves: /dev/fd, /proc/self/fd (also as
// /proc/PID/fd) or /proc/thread-self/fd, by whatever name.
bool is_descriptor_directory(const char* dir) {
  struct stat found {};
  if (stat(dir, &found) != 0 || !S_ISDIR(found.st_mode)) return false;
  for (const char* descriptors : {"/dev/fd", "/proc/self/fd", "/proc/thread-self/fd"}) {
    struct stat known {};
    if (stat(descriptors, &known) == 0 && known.st_dev == found.st_dev &&
        known.st_ino == found.st_ino) {
      return true;
    }
  }
  return false;
}

// A name of at most PATH_MAX bytes, split into its directory and its last
// component.
struct PathName {
  std::array<char, PATH_MAX> path;
  std::array<char, PATH_MAX> dir;
  std::string_view last;

  // False when the name is too long for the system to take, as for
  // set_beside().
  bool set(std::string_view to) {
    if (to.size() >= path.size()) return false;
    std::copy(to.begin(), to.end(), path.begin());
    path[to.size()] = 0;
    // The directory of "a" is ".", of "/a" "/", of "d/a" "d". No substr(),
    // whose range check would bring in the C++ runtime's exceptions.
    const std::size_t slash = to.rfind('/');
    const std::string_view directory =
        slash == std::string_view::npos
            ? "."
            : std::string_view(path.data(), std::max<std::size_t>(slash, 1));
    std::copy(directory.begin(), directory.end(), dir.begin());
    dir[directory.size()] = 0;
    last = std::string_view(path.data(), to.size());
    if (slash != std::string_view::npos) last.remove_prefix(slash + 1);
    return true;
  }
  // The name that a relative link in this name's directory leads to.
  bool set_beside(std::string_view link) {
    std::array<char, PATH_MAX> joined;
    const std::string_view directory(dir.data());
    if (directory.size() + 1 + link.size() >= joined.size()) return false;
    char* end = std::copy(directory.begin(), directory.end(), joined.data());
    *end++ = '/';
    end = std::copy(link.begin(), link.end(), end);
    return set({joined.data(), static_cast<std::size_t>(end - joined.data())});
  }
};

}  // namespace

Arguments arguments(int argc, char* argv[]) {
  return {{argv + (argc > 0 ? 1 : 0), argv + argc}, nullptr};
}

FoundFile find_file(const char* path) {
  struct stat file {};
  if (stat(path, &file) == 0) {
    if (is_stream(file)) return {FoundFile::Kind::stream, {}};
    return {FoundFile::Kind::file, id_of(file)};
  }
  const bool none = errno == ENOENT || errno == ENOTDIR;
  return {none ? FoundFile::Kind::none : FoundFile::Kind::unknown, {}};
}

std::optional<FileId> file_id(int descriptor) {
  struct stat file {};
  if (fstat(descriptor, &file) != 0) return std::nullopt;
  if (is_stream(file)) return FileId{kStreamVolume, static_cast<std::uint64_t>(descriptor), false};
  return id_of(file);
}

// Every directory on the way is left to the system; only the last
// component is followed here, link by link, up to an entry of a descriptor
// directory, which is the descriptor itself and is not followed. So
// /dev//stdout, /dev/./stdout, /proc/self/fd//1, /proc/thread-self/fd/1 and
// a link to /dev/stdout all stand for descriptor 1, while /dev/stdout/ (a
// trailing slash asks for a directory) stands for none.
DescriptorName descriptor_named(const char* path) {
  constexpr DescriptorName kNoDescriptor{DescriptorName::Kind::none, -1};
  constexpr DescriptorName kCannotTell{DescriptorName::Kind::unknown, -1};
  if (const std::optional<int> literal = literal_descriptor(path)) {
    return {DescriptorName::Kind::descriptor, *literal};
  }
  constexpr int kMostLinks = 40;  // as Linux follows before it says ELOOP
  PathName name;
  if (!name.set(path)) return kNoDescriptor;
  for (int links = 0; links <= kMostLinks; ++links) {
    if (const std::optional<int> number = descriptor_number(name.last)) {
      if (is_descriptor_directory(name.dir.data())) {
        return {DescriptorName::Kind::descriptor, *number};
      }
    }
    struct stat file {};
    if (lstat(name.path.data(), &file) != 0 || !S_ISLNK(file.st_mode)) {
      return kNoDescriptor;
    }
    std::array<char, PATH_MAX> target;
    const ssize_t size = readlink(name.path.data(), target.data(), target.size());
    if (size < 0) return kNoDescriptor;
    // A target that fills the buffer may have been cut.
    if (static_cast<std::size_t>(size) == target.size()) return kCannotTell;
    const std::string_view link(target.data(), static_cast<std::size_t>(size));
    if (!(link.starts_with('/') ? name.set(link) : name.set_beside(link))) {
      return kCannotTell;
    }
  }
  return kNoDescriptor;  // the system refuses so many links too
}

int duplicate_descriptor(int descriptor) { return fcntl(descriptor, F_DUPFD_CLOEXEC, 0); }

void move_back(int descriptor, std::size_t count) {
  if (count > 0) lseek(descriptor, -static_cast<off_t>(count), SEEK_CUR);
}

int open_input(const char* path) { return open(path, O_RDONLY | O_CLOEXEC); }

int open_output(const char* path) { return open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666); }

bool empty_if_regular(int descriptor) {
  struct stat file {};
  if (fstat(descriptor, &file) != 0) return false;
  return !S_ISREG(file.st_mode) || ftruncate(descriptor, 0) == 0;
}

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
    if (open("/dev/null", O_RDWR) != descriptor) return false;
  }
  return std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
}
