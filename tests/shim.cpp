// A library that the POSIX end-to-end tests preload into a program to make
// what a user cannot arrange on purpose: a name that changes while it is
// opened, and a close that reports lost data. Set in the environment:
//   BITMAP_TOOLS_SWAP=NAME=TARGET  opening NAME first for reading or writing
//                                  (not as a path only) makes it a link to
//                                  TARGET
//   BITMAP_TOOLS_FAIL_CLOSE=NAME   closing what NAME opened fails with EIO
//   BITMAP_TOOLS_FAIL_FSTAT=N      fstat() of descriptor N fails with EIO
//   BITMAP_TOOLS_FAIL_FSTATFS=1    fstatfs() fails with EIO
//   BITMAP_TOOLS_FAIL_LISTING=K    the Kth getdents64 call (1 or 2) fails,
//                                  with EPERM as a seccomp filter answers
//   BITMAP_TOOLS_FAIL_READLINK=1   readlinkat fails with EIO
//   BITMAP_TOOLS_FAIL_LSEEK=1      lseek fails with EIO
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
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

// Whether the setting name is value.
bool set_to(const char* name, std::string_view value) {
  const char* setting = std::getenv(name);
  return setting != nullptr && value == setting;
}

bool fails_fstat(int descriptor) {
  const char* setting = std::getenv("BITMAP_TOOLS_FAIL_FSTAT");
  return setting != nullptr && std::strtol(setting, nullptr, 10) == descriptor;
}

int listings = 0;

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

// fstat() and fstatfs(), by each name that a program of either
// file-offset size may call, failing with EIO where fails(descriptor).
#define DESCRIBE_AS_THE_TEST_ASKS(name, type, fails)                              \
  int name(int descriptor, struct type* about) {                                  \
    using Describe = int (*)(int, struct type*);                                  \
    static const auto real = reinterpret_cast<Describe>(dlsym(RTLD_NEXT, #name)); \
    if (fails) {                                                                  \
      errno = EIO;                                                                \
      return -1;                                                                  \
    }                                                                             \
    return real(descriptor, about);                                               \
  }
// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name)
DESCRIBE_AS_THE_TEST_ASKS(fstat, stat, fails_fstat(descriptor))
DESCRIBE_AS_THE_TEST_ASKS(fstat64, stat64, fails_fstat(descriptor))
DESCRIBE_AS_THE_TEST_ASKS(fstatfs, statfs, set_to("BITMAP_TOOLS_FAIL_FSTATFS", "1"))
DESCRIBE_AS_THE_TEST_ASKS(fstatfs64, statfs64, set_to("BITMAP_TOOLS_FAIL_FSTATFS", "1"))

#define LSEEK_AS_THE_TEST_ASKS(name, type)                                     \
  type name(int descriptor, type offset, int whence) {                         \
    using Lseek = type (*)(int, type, int);                                    \
    static const auto real = reinterpret_cast<Lseek>(dlsym(RTLD_NEXT, #name)); \
    if (set_to("BITMAP_TOOLS_FAIL_LSEEK", "1")) {                              \
      errno = EIO;                                                             \
      return -1;                                                               \
    }                                                                          \
    return real(descriptor, offset, whence);                                   \
  }
LSEEK_AS_THE_TEST_ASKS(lseek, off_t)
LSEEK_AS_THE_TEST_ASKS(lseek64, off64_t)

// The calls that the programs make through syscall(), as they make them.
long syscall(long number, ...) {
  va_list args;
  va_start(args, number);
  long a[6];
  for (long& arg : a) arg = va_arg(args, long);
  va_end(args);
  using Syscall = long (*)(long, ...);
  static const auto real = reinterpret_cast<Syscall>(dlsym(RTLD_NEXT, "syscall"));
  if (number == SYS_getdents64) {
    ++listings;
    const char* setting = std::getenv("BITMAP_TOOLS_FAIL_LISTING");
    if (setting != nullptr && std::strtol(setting, nullptr, 10) == listings) {
      errno = listings == 1 ? EPERM : EIO;
      return -1;
    }
  }
  if (number == SYS_readlinkat && set_to("BITMAP_TOOLS_FAIL_READLINK", "1")) {
    errno = EIO;
    return -1;
  }
  return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
// NOLINTEND(readability-inconsistent-declaration-parameter-name)

}  // extern "C"
