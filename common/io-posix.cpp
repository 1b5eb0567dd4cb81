// Opening, reading, writing and closing the run's files. A descriptor
// that its parent set not to block is waited for, as a blocking one is.
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "identity-posix.h"
#include "platform.h"

namespace {

// What path, which open failed on with error, leads to.
Target failure_of(int error) {
  return error == ENOENT || error == ENOTDIR || error == ELOOP ? kNoFile : kDoubt;
}

Opening opening(const char* path, int flags) {
  Opening opened;
  opened.made = true;
  opened.descriptor = open(path, flags | O_CLOEXEC, 0666);
  opened.target = opened.descriptor < 0 ? failure_of(errno) : file_of(opened.descriptor);
  return opened;
}

// Waits until descriptor is ready for events, or has failed or hung up,
// which the next read or write then tells; through syscall(), as poll()
// would be one more import that every run resolves at its start. False
// when the wait itself fails.
bool wait_for(int descriptor, short events) {
  pollfd ready{descriptor, events, 0};
  for (;;) {
#ifdef SYS_ppoll
    const long got = syscall(SYS_ppoll, &ready, 1, nullptr, nullptr, 0);
#else
    const long got = poll(&ready, 1, -1);
#endif
    if (got >= 0 || errno != EINTR) return got >= 0;
  }
}

}  // namespace

Opening open_input(const char* path) { return opening(path, O_RDONLY); }

Opening open_output(const char* path) { return opening(path, O_WRONLY | O_CREAT); }

bool empty_file(int descriptor) { return ftruncate(descriptor, 0) == 0; }

bool close_descriptor(int descriptor) { return close(descriptor) == 0; }

bool move_back(int descriptor, std::size_t count) {
  return count == 0 || lseek(descriptor, -static_cast<off_t>(count), SEEK_CUR) >= 0 ||
         errno == ESPIPE;
}

std::ptrdiff_t read_some(int descriptor, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = read(descriptor, buffer, size);
    if (got >= 0) return got;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!wait_for(descriptor, POLLIN)) return -1;
    } else if (errno != EINTR) {
      return -1;
    }
  }
}

bool write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = write(descriptor, bytes.data(), bytes.size());
    if (put > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
    } else if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait_for(descriptor, POLLOUT)) return false;
    } else if (put == 0 || errno != EINTR) {
      return false;
    }
  }
  return true;
}
