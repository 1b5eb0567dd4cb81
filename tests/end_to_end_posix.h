// What the POSIX end-to-end tests share: the two tools as a table's
// cases run them, terminals and sockets, the shim that a run can preload,
// and runs in a mount namespace of their own.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <utility>

#include "end_to_end.h"

struct Tool {
  std::string program;
  std::vector<std::string> args;
  std::string output;  // for bitrows always out.dat
};

// All that the descriptor has ready to be read, without waiting for more.
inline std::string read_ready(int descriptor) {
  fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | O_NONBLOCK);
  std::string bytes;
  char chunk[4096];
  for (ssize_t got; (got = read(descriptor, chunk, sizeof chunk)) > 0;) {
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return bytes;
}

// Each tool run on input, writing to output.
inline std::vector<Tool> both_tools(const std::string& xbm, const std::string& list,
                                    const std::string& output) {
  return {{kIconflip, {xbm, output}, output}, {kBitrows, {list}, "out.dat"}};
}

// However the output leads back to the input, and whether or not the

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
inline constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
inline constexpr bool kAddressSanitizer = false;
#endif

enum class Stream { terminal, socket };

// A new terminal or socket: the end the program reads and writes, and the
// one the test types into and reads from. The terminal neither echoes what
// is typed nor puts a CR before each line end.
inline std::pair<int, int> open_stream(Stream kind) {
  if (kind == Stream::socket) {
    int ends[2] = {-1, -1};
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) std::abort();
    return {ends[1], ends[0]};
  }
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) std::abort();
  const int user_side = open(ptsname(terminal), O_RDWR | O_NOCTTY);
  termios settings{};
  if (user_side < 0 || tcgetattr(user_side, &settings) != 0) std::abort();
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  if (tcsetattr(user_side, TCSANOW, &settings) != 0) std::abort();
  return {user_side, terminal};
}

// A terminal or a socket is no file of the run: its messages reach it even
// when it is the input as well, and it may be both the input and the

#ifdef SHIM
// The settings that preload the shim into a run, with its own.
inline std::vector<std::string> with_shim(std::string setting) {
  return {"LD_PRELOAD=" SHIM, std::move(setting)};
}
#endif
