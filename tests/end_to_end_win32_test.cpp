// End-to-end tests that need what only Windows has: named pipes.
#include <windows.h>

#include <random>
#include <thread>

#include "end_to_end.h"

namespace {

// A named pipe with a single instance, served by a thread of the test: it
// takes one connection, sends its client to_send, or takes all that the
// client writes. Opening the name connects, so any other opening than the
// run's own would use the one connection up.
struct OnePipe {
  std::string name;
  std::wstring wide_name;
  HANDLE pipe;
  std::string received;
  std::thread server;

  explicit OnePipe(std::string to_send)
      : name("\\\\.\\pipe\\bitmap-tools-" + std::to_string(std::random_device{}())),
        wide_name(utf8_path(name).wstring()),
        pipe(CreateNamedPipeW(wide_name.c_str(), PIPE_ACCESS_DUPLEX,
                              PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 1 << 16, 1 << 16,
                              0, nullptr)) {
    if (pipe == INVALID_HANDLE_VALUE) std::abort();
    server = std::thread([this, to_send = std::move(to_send)] {
      if (ConnectNamedPipe(pipe, nullptr) == 0 && GetLastError() != ERROR_PIPE_CONNECTED) return;
      DWORD count = 0;
      if (!to_send.empty()) {
        WriteFile(pipe, to_send.data(), static_cast<DWORD>(to_send.size()), &count, nullptr);
        FlushFileBuffers(pipe);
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

TEST_F(EndToEnd, ANamedPipeIsAnOutputLikeAnyOther) {
  write_file(dir_ / "in.xbm", header_then("{0x01,0x02};"));
  OnePipe pipe("");
  const Ran result = iconflip({"in.xbm", pipe.name});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(pipe.finish(), "0x80,0x40,");
}

TEST_F(EndToEnd, ANamedPipeIsAnInputLikeAnyOther) {
  OnePipe pipe(read_file(kExamples / "smiley.xbm"));
  const Ran from_pipe = iconflip({pipe.name, "from-pipe.txt"});
  pipe.finish();
  EXPECT_EQ(from_pipe.out, "");
  EXPECT_EQ(from_pipe.status, 0);
  ASSERT_EQ(iconflip({(kExamples / "smiley.xbm").string(), "from-file.txt"}).status, 0);
  EXPECT_EQ(read_file(dir_ / "from-pipe.txt"), read_file(dir_ / "from-file.txt"));

  OnePipe list_pipe("1,2,3 zz");
  const Ran rows = bitrows({list_pipe.name});
  list_pipe.finish();
  EXPECT_EQ(rows.status, 0);
  EXPECT_EQ(read_file(dir_ / "out.dat"), "000000000000000100000000000000100000000000000011");
}

}  // namespace
