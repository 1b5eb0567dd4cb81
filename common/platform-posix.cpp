// Large-file support on 32-bit systems: open and fstat then take files
// past 2 GiB. A feature-test macro, the program's own to define, before
// any system header.
#define _FILE_OFFSET_BITS 64  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <iterator>

#include "platform.h"

namespace {

FileId id_of(const struct stat& file) {
  return {static_cast<std::uint64_t>(file.st_dev), static_cast<std::uint64_t>(file.st_ino)};
}

// Whether path begins with prefix; read without measuring path, which may
// be long.
bool starts_with(const char* path, std::string_view prefix) {
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (path[i] != prefix[i]) return false;
  }
  return true;
}

// The decimal number that text is, if it is one that fits an int.
std::optional<int> descriptor_number(const char* text) {
  int number = 0;
  int digits = 0;
  for (; *text != 0; ++text, ++digits) {
    if (*text < '0' || *text > '9' || digits == 9) return std::nullopt;
    number = number * 10 + (*text - '0');
  }
  if (digits == 0) return std::nullopt;
  return number;
}

}  // namespace

std::span<char*> arguments(int argc, char* argv[]) {
  return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

FoundFile find_file(const char* path) {
  struct stat file {};
  const std::optional<int> descriptor = named_descriptor(path);
  if (descriptor ? fstat(*descriptor, &file) == 0 : stat(path, &file) == 0) {
    return {FoundFile::Kind::file, id_of(file)};
  }
  const bool none = descriptor ? errno == EBADF : errno == ENOENT || errno == ENOTDIR;
  return {none ? FoundFile::Kind::none : FoundFile::Kind::unknown, {}};
}

std::optional<FileId> file_id(int descriptor) {
  struct stat file {};
  if (fstat(descriptor, &file) != 0) return std::nullopt;
  return id_of(file);
}

// The names that the shell and awk take for open descriptors.
std::optional<int> named_descriptor(const char* path) {
  constexpr std::string_view kDevices = "/dev/";
  constexpr std::string_view kStandard[] = {"stdin", "stdout", "stderr"};
  constexpr std::string_view kNumbered[] = {"/dev/fd/", "/proc/self/fd/"};
  for (int descriptor = 0; descriptor < 3; ++descriptor) {
    const std::string_view name = kStandard[descriptor];
    if (starts_with(path, kDevices) && starts_with(path + kDevices.size(), name) &&
        path[kDevices.size() + name.size()] == 0) {
      return descriptor;
    }
  }
  const auto* const numbered =
      std::find_if(std::begin(kNumbered), std::end(kNumbered),
                   [path](auto prefix) { return starts_with(path, prefix); });
  if (numbered == std::end(kNumbered)) return std::nullopt;
  return descriptor_number(path + numbered->size());
}

int duplicate_descriptor(int descriptor) { return fcntl(descriptor, F_DUPFD_CLOEXEC, 0); }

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

void let_failed_writes_return() {
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
}
