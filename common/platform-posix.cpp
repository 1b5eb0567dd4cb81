// Large-file support on 32-bit systems: open and fstat then take files
// past 2 GiB. A feature-test macro, the program's own to define, before
// any system header.
#define _FILE_OFFSET_BITS 64  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform.h"

namespace {

FileId id_of(const struct stat& file) {
  return {static_cast<std::uint64_t>(file.st_dev), static_cast<std::uint64_t>(file.st_ino)};
}

}  // namespace

std::optional<FileId> file_id(const char* path) {
  struct stat file {};
  if (stat(path, &file) != 0) return std::nullopt;
  return id_of(file);
}

std::optional<FileId> file_id(int descriptor) {
  struct stat file {};
  if (fstat(descriptor, &file) != 0) return std::nullopt;
  return id_of(file);
}

int open_input(const char* path) { return open(path, O_RDONLY); }

int open_output(const char* path) { return open(path, O_WRONLY | O_CREAT, 0666); }

bool empty_if_regular(int descriptor) {
  struct stat file {};
  if (fstat(descriptor, &file) != 0) return false;
  return !S_ISREG(file.st_mode) || ftruncate(descriptor, 0) == 0;
}

std::FILE* output_stream(int descriptor) { return fdopen(descriptor, "w"); }

void close_descriptor(int descriptor) { close(descriptor); }

std::ptrdiff_t read_some(int descriptor, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = read(descriptor, buffer, size);
    if (got >= 0 || errno != EINTR) return got;
  }
}

void let_failed_writes_return() {
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
}
