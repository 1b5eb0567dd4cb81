// What the POSIX end-to-end tests share: the two tools as a table's
// cases run them, terminals and sockets, the shim that a run can preload,
// and runs in a mount namespace of their own.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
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

inline const std::string kIcon = header_then("{0x01,0x02};");
inline const std::string kByteList = "0x80,0x40,";
inline const std::string kList = "1,2,";
inline const std::string kRows = "00000000000000010000000000000010";

// The files that every case of a table starts with: the inputs, an old
// output, a log that standard output or another descriptor appends to,
// and f3 for descriptor 3.
inline void write_case_files(const fs::path& dir) {
  write_file(dir / "in.xbm", kIcon);
  write_file(dir / "in.txt", kList);
  write_file(dir / "out.txt", "old contents");
  write_file(dir / "log.txt", "earlier\n");
  write_file(dir / "f3", "");
}

// A case of a table: a run, and what each named file of its directory
// holds afterwards.
struct FileCase {
  std::string_view name;
  std::string program;
  std::vector<std::string> args;
  RunOptions options;
  int status;
  std::vector<std::pair<std::string, std::string>> files;
  std::optional<std::string> out;  // what standard output shows, if the case says
};

inline void expect_files(const fs::path& dir, const FileCase& c) {
  for (const auto& [file, contents] : c.files) EXPECT_EQ(read_file(dir / file), contents) << file;
}

// Standard output appends to log.txt, and descriptor 3 to f3.
inline const RunOptions kToLog{.stdout_to = "log.txt", .append = Redirect{3, "f3"}};

#ifdef SHIM
// The settings that preload the shim into a run, with its own.
inline std::vector<std::string> with_shim(std::string setting) {
  return {"LD_PRELOAD=" SHIM, std::move(setting)};
}
#endif

// The command that runs what follows it in a mount namespace of its own,
// once setup (shell commands, run there as root) has changed the mounts:
// `unshare -m sh -c 'setup && exec "$@"' sh COMMAND...`.
inline std::vector<std::string> in_mount_namespace(const std::string& setup) {
  std::vector<std::string> command = {"unshare", "--mount"};
  // A user without the right to mount gets it in a user namespace, and a
  // /proc of its own in a PID namespace of its own.
  if (geteuid() != 0) command.insert(command.end(), {"--map-root-user", "--pid", "--fork"});
  command.insert(command.end(), {"sh", "-c", setup + " && exec \"$@\"", "sh"});
  command.insert(command.end(), kRunPrefix.begin(), kRunPrefix.end());
  return command;
}

// Why a run in a mount namespace cannot be had here; empty where it can.
inline std::optional<std::string> no_mount_namespace(const fs::path& dir) {
  std::vector<std::string> probe = in_mount_namespace("mount -t tmpfs none /proc");
  probe.resize(probe.size() - kRunPrefix.size());
  probe.emplace_back("true");
  const Ran ran = run_program(dir, probe);
  if (ran.status == 0) return std::nullopt;
  return "no mount namespace may be made here (unshare: status " + std::to_string(ran.status) +
         ", " + ran.err + ")";
}

// program with args, run in dir in a mount namespace that setup has made.
inline Ran run_in_namespace(const fs::path& dir, const std::string& setup,
                            const std::string& program, const std::vector<std::string>& args,
                            const RunOptions& options = {}) {
  std::vector<std::string> command = in_mount_namespace(setup);
  command.push_back(program);
  command.insert(command.end(), args.begin(), args.end());
  return run_program(dir, command, options);
}

// A chain of count links in dir, from first to target: first leads to
// first-2, which leads to first-3, and so on, and the last to target.
inline void make_link_chain(const fs::path& dir, const std::string& first, int count,
                            const std::string& target) {
  for (int i = 1; i <= count; ++i) {
    const std::string from = i == 1 ? first : first + "-" + std::to_string(i);
    const std::string to = i == count ? target : first + "-" + std::to_string(i + 1);
    fs::create_symlink(to, dir / from);
  }
}

// program with args, run in dir by the shell once setup (shell commands,
// such as `exec 3<file 4>>file` for descriptors of the run's own) has run
// there: `sh -c 'setup && exec "$@"' sh PROGRAM ARGS...`.
inline Ran run_from_shell(const fs::path& dir, const std::string& setup, const std::string& program,
                          const std::vector<std::string>& args, const RunOptions& options = {}) {
  std::vector<std::string> command = {"sh", "-c", setup + " && exec \"$@\"", "sh"};
  command.insert(command.end(), kRunPrefix.begin(), kRunPrefix.end());
  command.push_back(program);
  command.insert(command.end(), args.begin(), args.end());
  return run_program(dir, command, options);
}
