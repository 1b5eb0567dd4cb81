#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "run_program.h"

namespace {

// The user that a run as_other_user runs as, where the test runs as root.
constexpr const char* kOtherUser = "nobody";

// A run as the other user is given copies of the programs it names (the
// program itself, the target program an emulator runs, a preloaded
// library: absolute names of executable files, in the command or as an
// environment setting's value), since that user may reach nothing of the
// build, as under a home directory of mode 0700. They are in a directory
// of their own that everyone may enter, removed once the run is over.
class ReachableCopies {
 public:
  ReachableCopies() = default;
  ReachableCopies(const ReachableCopies&) = delete;
  ReachableCopies& operator=(const ReachableCopies&) = delete;
  ~ReachableCopies() {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }

  // name itself, or the name of its copy when it names an executable file.
  std::string reachable(const std::string& name) {
    namespace fs = std::filesystem;
    struct stat file {};
    if (name.empty() || name.front() != '/' || stat(name.c_str(), &file) != 0 ||
        !S_ISREG(file.st_mode) || (file.st_mode & S_IXUSR) == 0) {
      return name;
    }
    if (dir_.empty()) {
      std::string pattern = (fs::temp_directory_path() / "bitmap-tools-programs-XXXXXX").string();
      if (mkdtemp(pattern.data()) == nullptr) std::abort();
      dir_ = pattern;
      fs::permissions(dir_, fs::perms(0755));
    }
    // Each copy under a name of its own, which keeps the program's name.
    const fs::path copy = dir_ / std::to_string(++copies_) / fs::path(name).filename();
    fs::create_directory(copy.parent_path());
    fs::permissions(copy.parent_path(), fs::perms(0755));
    fs::copy_file(name, copy);
    fs::permissions(copy, fs::perms(0755));
    return copy.string();
  }

 private:
  std::filesystem::path dir_;
  int copies_ = 0;
};

std::string read_all(std::FILE* file) {
  std::rewind(file);
  std::string bytes;
  char chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
    bytes.append(chunk, got);
  }
  std::fclose(file);
  return bytes;
}

// Writes all of bytes; false once nobody reads the pipe any more.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = write(fd, bytes.data(), bytes.size());
    if (put < 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

void move_descriptor(int from, int to) {
  if (from == to) return;
  if (dup2(from, to) < 0) _exit(127);
  close(from);
}

// In the child, between fork and exec.
[[noreturn]] void start(const std::filesystem::path& dir, const std::vector<std::string>& command,
                        const RunOptions& options, const passwd* user, int out, int err, int in,
                        int pipe_end) {
  if (chdir(dir.c_str()) != 0) _exit(127);
  if (options.stdout_to) {
    const int flags = options.stdout_read_write ? O_RDWR : O_WRONLY | O_APPEND | O_CREAT;
    out = open(options.stdout_to->c_str(), flags, 0666);
  }
  if (options.stdout_shared) out = dup(*options.stdout_shared);
  if (options.stdin_from) in = open(options.stdin_from->c_str(), O_RDONLY);
  if (options.stdin_shared) in = dup(*options.stdin_shared);
  if (options.stdout_is_stdin) out = dup(in);
  if (out < 0 || in < 0) _exit(127);
  move_descriptor(out, STDOUT_FILENO);
  move_descriptor(err, STDERR_FILENO);
  if (options.stdin_closed) {
    close(STDIN_FILENO);
  } else {
    move_descriptor(in, STDIN_FILENO);
  }
  if (options.stdout_closed) close(STDOUT_FILENO);
  if (options.stderr_closed) close(STDERR_FILENO);
  if (pipe_end >= 0) move_descriptor(pipe_end, *options.pipe_without_reader_at);
  if (options.append) {
    const int flags = options.append->read_only ? O_RDONLY : O_WRONLY | O_APPEND | O_CREAT;
    const int file = open(options.append->file.c_str(), flags, 0666);
    if (file < 0) _exit(127);
    move_descriptor(file, options.append->descriptor);
  }
  // As from a shell, no other descriptor is open: the test's own runner
  // may have left some to the test.
  for (int fd = 3; fd < 1024; ++fd) {
    if (fd != options.pipe_without_reader_at &&
        (!options.append || fd != options.append->descriptor)) {
      close(fd);
    }
  }
  // Ignored signals stay ignored across exec: the program must meet the
  // default dispositions, as it does when started from a shell.
  std::signal(SIGXFSZ, SIG_DFL);
  std::signal(SIGPIPE, SIG_DFL);
  for (const std::string& setting : options.environment) {
    if (putenv(const_cast<char*>(setting.c_str())) != 0) _exit(127);
  }
  if (options.umask) umask(*options.umask);
  if (options.limit) {
    const auto value = static_cast<rlim_t>(options.limit->value);
    const rlimit limit{value, value};
    if (setrlimit(options.limit->resource, &limit) != 0) _exit(127);
  }
  if (user != nullptr) {
    if (setgroups(0, nullptr) != 0 || setgid(user->pw_gid) != 0 || setuid(user->pw_uid) != 0) {
      _exit(127);
    }
  }
  alarm(kRunSeconds);
  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());  // an emulator is found on the PATH
  _exit(127);
}

}  // namespace

std::optional<std::string> no_other_user() {
  if (geteuid() != 0 || getpwnam(kOtherUser) != nullptr) return std::nullopt;
  return std::string("the tests run as root, and there is no user ") + kOtherUser +
         " to run the program as, for whom permissions count";
}

Ran run_program(const std::filesystem::path& dir, const std::vector<std::string>& command,
                const RunOptions& options) {
  // Started without standard input (as CI may be), the test would hand its
  // descriptors 0 to 2 to the wrong ends below.
  for (int fd = 0; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) < 0 && open("/dev/null", O_RDWR) != fd) std::abort();
  }
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  int in[2] = {-1, -1};
  int unread[2] = {-1, -1};
  const bool piped_stdin = options.stdin_first.has_value();
  if (out == nullptr || err == nullptr) std::abort();
  // The child keeps only the ends it is given: a pipe with a reader left in
  // the child would never break.
  if (piped_stdin ? pipe2(in, O_CLOEXEC) != 0
                  : (in[0] = open("/dev/null", O_RDONLY | O_CLOEXEC)) < 0) {
    std::abort();
  }
  if (options.pipe_without_reader_at && pipe2(unread, O_CLOEXEC) != 0) std::abort();
  // Its reader is gone before the child starts, not after: a program that
  // writes at once would otherwise still find it there.
  if (unread[0] >= 0) close(unread[0]);

  const passwd* user = nullptr;
  ReachableCopies copies;
  std::vector<std::string> run_command = command;
  RunOptions run_options = options;
  if (options.as_other_user && geteuid() == 0) {
    user = getpwnam(kOtherUser);
    if (user == nullptr) std::abort();  // the test asks no_other_user first
    for (std::string& arg : run_command) arg = copies.reachable(arg);
    for (std::string& setting : run_options.environment) {
      const std::size_t value = setting.find('=') + 1;
      setting = setting.substr(0, value) + copies.reachable(setting.substr(value));
    }
  }

  const pid_t pid = fork();
  if (pid == 0) {
    start(dir, run_command, run_options, user, fileno(out), fileno(err), in[0], unread[1]);
  }
  close(in[0]);
  if (unread[1] >= 0) close(unread[1]);
  if (piped_stdin) {
    // Writes that nobody reads fail with EPIPE here rather than end the
    // test by a signal.
    const auto old_handler = std::signal(SIGPIPE, SIG_IGN);
    if (write_all(in[1], *options.stdin_first) && !options.stdin_repeated.empty()) {
      while (write_all(in[1], options.stdin_repeated)) {
      }
    }
    std::signal(SIGPIPE, old_handler);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (piped_stdin) close(in[1]);
  return {read_all(out), read_all(err),
          WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), usage.ru_maxrss};
}

std::string with_text_line_ends(std::string_view text) { return std::string(text); }
