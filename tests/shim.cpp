// A library that the POSIX end-to-end tests preload into a program to make
// what a user cannot arrange on purpose: a name that changes while it is
// opened, and a close that reports lost data. Set in the environment:
//   BITMAP_TOOLS_SWAP=NAME=TARGET  opening NAME first for reading or writing
//                                  (not as a path only) makes it a link to
//                                  TARGET
//   BITMAP_TOOLS_FAIL_CLOSE=NAME   closing what NAME opened fails with EIO
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

int failing_close = -1;

int open_as_the_test_asks(const char* path, int flags, mode_t mode, const char* real_name) {
  using Open = int (*)(const char*, int, ...);
  static const auto real_open = reinterpret_cast<Open>(dlsym(RTLD_NEXT, real_name));
  if (const char* swap = std::getenv("BITMAP_TOOLS_SWAP")) {
    const std::string_view rule = swap;
    const std::size_t equals = rule.find('=');
    if ((flags & O_PATH) == 0 && rule.substr(0, equals) == path) {
      unlink(path);
      if (symlink(swap + equals + 1, path) != 0) std::abort();
    }
  }
  const int descriptor = real_open(path, flags, mode);
  const char* fail = std::getenv("BITMAP_TOOLS_FAIL_CLOSE");
  if (fail != nullptr && std::strcmp(fail, path) == 0) failing_close = descriptor;
  return descriptor;
}

}  // namespace

extern "C" {

// The mode is there only when the file may be created.
#define MODE_OF(flags)                             \
  mode_t mode = 0;                                 \
  if (((flags) & (O_CREAT | O_TMPFILE)) != 0) {    \
    va_list args;                                  \
    va_start(args, flags);                         \
    mode = static_cast<mode_t>(va_arg(args, int)); \
    va_end(args);                                  \
  }

// The C library's own declarations name the parameters otherwise.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
int open(const char* path, int flags, ...) {
  MODE_OF(flags)
  return open_as_the_test_asks(path, flags, mode, "open");
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
int open64(const char* path, int flags, ...) {
  MODE_OF(flags)
  return open_as_the_test_asks(path, flags, mode, "open64");
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
int close(int descriptor) {
  using Close = int (*)(int);
  static const auto real_close = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "close"));
  const int closed = real_close(descriptor);
  if (descriptor != failing_close || closed != 0) return closed;
  errno = EIO;
  return -1;
}

}  // extern "C"
