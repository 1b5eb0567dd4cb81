// The process around a run: its arguments, and its standard streams and
// signals readied before anything is opened.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "pipe-posix.h"
#include "platform.h"

namespace {

// Fills descriptor, the lowest that is closed, with the null device, if
// /dev/null is one: a character device, not a file that would take what
// is written.
bool fill_with_null_device(int descriptor) {
  const int opened = open("/dev/null", O_RDWR);
  if (opened < 0) return false;
  struct stat device;
  if (opened == descriptor && fstat(opened, &device) == 0 && S_ISCHR(device.st_mode)) return true;
  close(opened);
  return false;
}

// Fills descriptor, the lowest that is closed, with an end of a new pipe
// whose other end is closed: standard input reads its end at once, and
// standard output or error write into a pipe that nobody reads.
bool fill_with_pipe(int descriptor) {
  std::array<int, 2> ends{-1, -1};
  if (!open_pipe(ends, 0)) return false;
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

SetUp set_up_process() {
  SetUp set_up{{-1, -1, -1}, false};
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) >= 0) continue;
    // Neither open nor surely closed: no stream can be trusted.
    if (errno != EBADF) return set_up;
    // The lowest free descriptor: this one.
    if (!fill_with_null_device(descriptor) && !fill_with_pipe(descriptor)) return set_up;
    set_up.filled[static_cast<std::size_t>(descriptor)] = descriptor;
  }
  set_up.ready =
      std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
  return set_up;
}
