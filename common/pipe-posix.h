// A new pipe, for the POSIX platform files: through syscall() where the
// system has it, as pipe2() would be one more import that every run
// resolves at its start.
#pragma once

#include <sys/syscall.h>
#include <unistd.h>

#include <array>

// The two ends of a new pipe with flags (O_CLOEXEC or 0), or false.
inline bool open_pipe(std::array<int, 2>& ends, int flags) {
#ifdef SYS_pipe2
  return syscall(SYS_pipe2, ends.data(), flags) == 0;
#else
  return flags == 0 && pipe(ends.data()) == 0;
#endif
}
