// Starts a program as a user's shell would and collects what it printed
// and how it ended, for the end-to-end tests. What differs between POSIX
// and Windows is in run_program_posix.cpp and run_program_win32.cpp.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How a program ended.
struct Ran {
  std::string out;                  // standard output
  std::string err;                  // standard error
  int status;                       // the exit status; 128 and the signal's number for a signal
  std::optional<long> max_rss_kib;  // peak memory, where it can be measured
};

// A resource limit, as setrlimit sets it.
struct Limit {
  int resource;
  unsigned long long value;
};

// A file that one of the program's descriptors appends to, as `N>> file`,
// or with read_only reads, as `N< file`.
struct Redirect {
  int descriptor;
  std::string file;  // in the run's directory
  bool read_only = false;
};

// What a run may change from the default one: standard input from the
// null device, standard output and error captured in files, the umask and
// the limits of the test. All but stdout_to are POSIX only.
struct RunOptions {
  std::optional<Limit> limit;
  std::optional<unsigned> umask;
  // As root, the program runs as the user nobody, for whom permissions
  // count, from copies of the build's files it is given, which that user
  // can reach wherever the build is. A test asks no_other_user first.
  bool as_other_user = false;
  bool stdin_closed = false;
  bool stdout_closed = false;
  bool stderr_closed = false;
  // Standard input is this open descriptor of the test's, the same open
  // file with the same position, as `{ program; cat; } < file` shares it.
  std::optional<int> stdin_shared;
  // Standard output is standard input too (a terminal or a socket).
  bool stdout_is_stdin = false;
  // Standard input is a pipe that brings stdin_first, then stdin_repeated
  // over and over until the program stops reading, and stays open until
  // the program ends.
  std::optional<std::string> stdin_first;
  std::string stdin_repeated;
  // Standard input from this file of the run's directory, as `< name`.
  std::optional<std::string> stdin_from;
  // Standard output into this file of the run's directory instead of the
  // captured out: as `>> name`, or with stdout_read_write as `1<> name`.
  std::optional<std::string> stdout_to;
  bool stdout_read_write = false;
  // Standard output is this open descriptor of the test's, as `>&3`.
  std::optional<int> stdout_shared;
  // This descriptor is the write end of a pipe that nobody reads.
  std::optional<int> pipe_without_reader_at;
  std::optional<Redirect> append;
  // Set in the program's environment, each "NAME=VALUE".
  std::vector<std::string> environment;
};

// Why no run as_other_user can be made here (as root, where there is no
// such user), or nothing when it can. POSIX only.
std::optional<std::string> no_other_user();

// A run that takes longer than this is ended.
inline constexpr int kRunSeconds = 60;

// Runs command, a program and its arguments, in dir.
Ran run_program(const std::filesystem::path& dir, const std::vector<std::string>& command,
                const RunOptions& options = {});

// text, whose lines end in '\n', with the line ends of a text file here.
std::string with_text_line_ends(std::string_view text);
