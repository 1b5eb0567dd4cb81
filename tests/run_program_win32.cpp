#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "run_program.h"

namespace fs = std::filesystem;

namespace {

// One argument as the C runtime's command-line parser reads it back.
std::string quoted(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, '\\');
  return out + "\"";
}

HANDLE inheritable(const fs::path& path, DWORD access, DWORD creation) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE handle =
      CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  &inherit, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) std::abort();
  return handle;
}

std::string take_file(const fs::path& path) {
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    bytes = all.str();
  }
  fs::remove(path);
  return bytes;
}

}  // namespace

// The output is captured in files, not pipes: the first program of a wine
// session starts services that inherit its handles and outlive it, and a
// pipe would stay open until they end.
Ran run_program(const fs::path& dir, const std::vector<std::string>& command,
                const RunOptions& options) {
  if (options.limit || options.umask || options.as_other_user || options.stdin_closed ||
      options.stdout_closed || options.stderr_closed || options.stdout_shared ||
      options.stdin_first || options.stdin_shared || options.stdout_is_stdin ||
      options.stdin_from || options.pipe_without_reader_at || options.append ||
      !options.environment.empty()) {
    std::abort();  // POSIX only
  }
  const std::string name = "run-" + std::to_string(std::random_device{}()) + "-";
  const fs::path out_path = fs::temp_directory_path() / (name + "out");
  const fs::path err_path = fs::temp_directory_path() / (name + "err");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inheritable("NUL", GENERIC_READ, OPEN_EXISTING);
  // `1>> name` appends, `1<> name` reads and writes from the start.
  startup.hStdOutput =
      !options.stdout_to ? inheritable(out_path, GENERIC_WRITE, CREATE_ALWAYS)
      : options.stdout_read_write
          ? inheritable(dir / *options.stdout_to, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS)
          : inheritable(dir / *options.stdout_to, FILE_APPEND_DATA, OPEN_ALWAYS);
  startup.hStdError = inheritable(err_path, GENERIC_WRITE, CREATE_ALWAYS);

  std::string line;
  for (const std::string& arg : command) line += (line.empty() ? "" : " ") + quoted(arg);
  // The test's strings are UTF-8, and so are the names in them.
  std::wstring wide_line = fs::path(std::u8string(line.begin(), line.end())).wstring();
  PROCESS_INFORMATION process{};
  DWORD status = 127;
  if (CreateProcessW(nullptr, wide_line.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.c_str(),
                     &startup, &process) != 0) {
    if (WaitForSingleObject(process.hProcess, kRunSeconds * 1000) == WAIT_TIMEOUT) {
      TerminateProcess(process.hProcess, 128 + 14);
      WaitForSingleObject(process.hProcess, INFINITE);
    }
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(startup.hStdInput);
  CloseHandle(startup.hStdOutput);
  CloseHandle(startup.hStdError);
  // A finished process's peak memory is not to be had under wine.
  return {options.stdout_to ? std::string() : take_file(out_path), take_file(err_path),
          static_cast<int>(status), std::nullopt};
}

std::string with_text_line_ends(std::string_view text) {
  std::string lines;
  for (const char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  return lines;
}
