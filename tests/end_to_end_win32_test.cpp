// End-to-end tests that need what only Windows has: named pipes, and
// handles that a program of the system beneath wine opened.
#include <windows.h>

#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "end_to_end.h"

namespace {

// A named pipe with a single instance, served by a thread of the test: it
// takes one connection, sends its client to_send, or takes all that the
// client writes. Opening the name connects, so any other opening than the
// run's own would use the one connection up. A server that disconnects
// ends its sending as the documented pattern does, with FlushFileBuffers
// and DisconnectNamedPipe; one that does not simply closes its end.
struct OnePipe {
  std::string short_name;
  std::string name;  // \\.\pipe\ and the short name
  std::wstring wide_name;
  HANDLE pipe;
  std::string received;
  std::thread server;

  explicit OnePipe(std::string to_send, bool disconnect = false)
      : short_name("bitmap-tools-" + std::to_string(std::random_device{}())),
        name("\\\\.\\pipe\\" + short_name),
        wide_name(utf8_path(name).wstring()),
        pipe(CreateNamedPipeW(wide_name.c_str(), PIPE_ACCESS_DUPLEX,
                              PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 1 << 16, 1 << 16,
                              0, nullptr)) {
    if (pipe == INVALID_HANDLE_VALUE) std::abort();
    server = std::thread([this, disconnect, to_send = std::move(to_send)] {
      if (ConnectNamedPipe(pipe, nullptr) == 0 && GetLastError() != ERROR_PIPE_CONNECTED) return;
      DWORD count = 0;
      if (!to_send.empty()) {
        WriteFile(pipe, to_send.data(), static_cast<DWORD>(to_send.size()), &count, nullptr);
        FlushFileBuffers(pipe);
        if (disconnect) DisconnectNamedPipe(pipe);
        return;
      }
      char chunk[4096];
      while (ReadFile(pipe, chunk, sizeof chunk, &count, nullptr) != 0 && count > 0) {
        received.append(chunk, count);
      }
    });
  }
  // What the client wrote, once it has gone. A server that is still
  // waiting, for a run that never connected, is let go.
  std::string finish() {
    const HANDLE late = CreateFileW(wide_name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (late != INVALID_HANDLE_VALUE) CloseHandle(late);
    server.join();
    CloseHandle(pipe);
    return received;
  }
};

// Every way Windows lets a name reach the pipe, each of which must be
// opened once and no more, which would use its one connection up.
std::vector<std::string> spellings_of(const OnePipe& pipe) {
  const std::string& p = pipe.short_name;
  return {
      pipe.name,
      "\\\\.\\\\pipe\\" + p,
      "\\\\.\\.\\pipe\\" + p,
      "\\\\.\\a\\..\\pipe\\" + p,
      "//./pipe/" + p,
      "\\\\.\\PIPE\\" + p,
      "\\\\?\\pipe\\" + p,
      "\\\\?\\GLOBALROOT\\Device\\NamedPipe\\" + p,
      "\\\\.\\Global\\pipe\\" + p,
      "\\\\?\\Global\\pipe\\" + p,
      "//./Global/pipe/" + p,
  };
}

TEST_F(EndToEnd, ANamedPipeIsAnOutputLikeAnyOther) {
  write_file(dir_ / "in.xbm", header_then("{0x01,0x02};"));
  for (std::size_t spelling = 0;; ++spelling) {
    OnePipe pipe("");
    const std::vector<std::string> names = spellings_of(pipe);
    if (spelling == names.size()) {
      pipe.finish();
      break;
    }
    SCOPED_TRACE(names[spelling]);
    const Ran result = iconflip({"in.xbm", names[spelling]});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(pipe.finish(), "0x80,0x40,");
  }
}

TEST_F(EndToEnd, ANamedPipeIsAnInputLikeAnyOther) {
  ASSERT_EQ(iconflip({(kExamples / "smiley.xbm").string(), "from-file.txt"}).status, 0);
  for (std::size_t spelling = 0;; ++spelling) {
    OnePipe pipe(read_file(kExamples / "smiley.xbm"));
    const std::vector<std::string> names = spellings_of(pipe);
    if (spelling == names.size()) {
      pipe.finish();
      break;
    }
    SCOPED_TRACE(names[spelling]);
    fs::remove(dir_ / "from-pipe.txt");
    const Ran from_pipe = iconflip({names[spelling], "from-pipe.txt"});
    pipe.finish();
    EXPECT_EQ(from_pipe.out, "");
    EXPECT_EQ(from_pipe.status, 0);
    EXPECT_EQ(read_file(dir_ / "from-pipe.txt"), read_file(dir_ / "from-file.txt"));
  }

  OnePipe list_pipe("1,2,3 zz");
  const Ran rows = bitrows({list_pipe.name});
  list_pipe.finish();
  EXPECT_EQ(rows.status, 0);
  EXPECT_EQ(read_file(dir_ / "out.dat"), "000000000000000100000000000000100000000000000011");
}

// A byte list has no terminator: its end is the end of the pipe, however
// the server ends it.
TEST_F(EndToEnd, APipeWhoseServerDisconnectsHasEnded) {
  OnePipe pipe("0x12,0x34,0x56,", true);
  const Ran rows = bitrows({pipe.name});
  pipe.finish();
  EXPECT_EQ(rows.out, "");
  EXPECT_EQ(rows.status, 0);
  EXPECT_EQ(read_file(dir_ / "out.dat"), "000000000001001000000000001101000000000001010110");
}

// Wine's own translations between its names and those of the system
// beneath it; empty when this is not wine.
struct WineNames {
  char* (*unix_name)(const wchar_t* name);
  wchar_t* (*windows_name)(const char* name);
};
std::optional<WineNames> wine_names() {
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return std::nullopt;
  const auto unix_name = reinterpret_cast<char* (*)(const wchar_t*)>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")));
  const auto windows_name = reinterpret_cast<wchar_t* (*)(const char*)>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_dos_file_name")));
  if (unix_name == nullptr || windows_name == nullptr) return std::nullopt;
  return WineNames{unix_name, windows_name};
}

std::string unix_name_of(const WineNames& names, const fs::path& path) {
  char* name = names.unix_name(path.wstring().c_str());
  std::string unix_name = name == nullptr ? "" : name;
  HeapFree(GetProcessHeap(), 0, name);
  return unix_name;
}

// Runs command with the POSIX shell beneath wine, in dir, and returns its
// status, which the shell writes to a file: wine does not wait for a
// program of that system.
int run_in_posix_shell(const WineNames& names, const fs::path& dir, const std::string& command) {
  write_file(dir / "run.sh", "cd '" + unix_name_of(names, dir) + "' && " + command +
                                 "\necho $? > status.tmp && mv status.tmp status.txt\n");
  wchar_t* shell = names.windows_name("/bin/sh");
  std::wstring line = std::wstring(L"\"") + (shell == nullptr ? L"" : shell) + L"\" \"" +
                      utf8_path(unix_name_of(names, dir / "run.sh")).wstring() + L"\"";
  HeapFree(GetProcessHeap(), 0, shell);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                     &process) == 0) {
    return -1;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  for (int waited = 0; waited < kRunSeconds * 100 && !fs::exists(dir / "status.txt"); ++waited) {
    Sleep(10);
  }
  return fs::exists(dir / "status.txt") ? std::stoi(read_file(dir / "status.txt")) : -1;
}

// `wine iconflip.exe small.xbm out.txt >> log.txt` from a POSIX shell:
// standard output is a file that wine can identify only by its index, not
// its volume. It still gets the messages, unless it is the input; and as
// the output by name, it is written through standard output.
TEST_F(EndToEnd, AStandardOutputThatAPosixParentOpenedGetsItsMessages) {
  const std::optional<WineNames> names = wine_names();
  if (!names) GTEST_SKIP() << "not under wine";
  const std::string small_icon = "#define w 47\n#define h 48\n{1};";
  const struct {
    std::string_view name;
    std::vector<std::string> args;
    std::string stdout_file;
    std::string input;
    int status;
    std::string log;  // what stdout_file holds afterwards
  } cases[] = {
      {"a file of its own",
       {"small.xbm", "out.txt"},
       "log.txt",
       small_icon,
       1,
       "earlier\n" + kNot48x48},
      {"the input", {"small.xbm", "out.txt"}, "small.xbm", small_icon, 1, small_icon},
      {"the output, by its name",
       {"small.xbm", "log.txt"},
       "log.txt",
       header_then("{0x01};"),
       0,
       "earlier\n0x80,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = case_dir();
    write_file(dir / "small.xbm", c.input);
    write_file(dir / "log.txt", "earlier\n");
    std::string command = "wine '" + unix_name_of(*names, kIconflip) + "'";
    for (const std::string& arg : c.args) command += " " + arg;
    EXPECT_EQ(run_in_posix_shell(*names, dir, command + " >> " + c.stdout_file), c.status);
    EXPECT_EQ(read_file(dir / c.stdout_file), c.log);
  }
}

}  // namespace
