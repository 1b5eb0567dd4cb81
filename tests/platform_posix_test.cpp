#include <gtest/gtest.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "platform.h"

namespace {

volatile std::sig_atomic_t interruptions = 0;

// A read that a signal interrupts (one whose handler does not ask for
// reads to be restarted) is read again, whether the data or the end of
// the input comes after it.
TEST(ReadSome, ReadsAgainWhenASignalInterrupts) {
  struct sigaction count {};
  count.sa_handler = [](int) { interruptions = interruptions + 1; };
  ASSERT_EQ(sigaction(SIGALRM, &count, nullptr), 0);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const pid_t writer = fork();
  if (writer == 0) {
    close(ends[0]);
    usleep(100'000);
    if (write(ends[1], "0x12,", 5) != 5) _exit(1);
    usleep(100'000);
    _exit(0);
  }
  close(ends[1]);
  const itimerval every_millisecond{{0, 1000}, {0, 1000}};
  ASSERT_EQ(setitimer(ITIMER_REAL, &every_millisecond, nullptr), 0);
  char buffer[16];
  const std::ptrdiff_t data = read_some(ends[0], buffer, sizeof buffer);
  const int before_the_end = interruptions;
  const std::ptrdiff_t end = read_some(ends[0], buffer, sizeof buffer);
  const itimerval stop{};
  setitimer(ITIMER_REAL, &stop, nullptr);
  signal(SIGALRM, SIG_DFL);
  waitpid(writer, nullptr, 0);
  close(ends[0]);

  EXPECT_EQ(data, 5);
  EXPECT_EQ(std::string_view(buffer, 5), "0x12,");
  EXPECT_EQ(end, 0);
  EXPECT_GT(before_the_end, 0);
  EXPECT_GT(interruptions, before_the_end);
}

// A write that a signal interrupts is written again, the rest of a short
// write after it, until every byte has gone: here 4 MiB into a pipe that a
// slow reader empties 64 KiB at a time.
TEST(WriteAll, WritesAgainWhenASignalInterrupts) {
  struct sigaction count {};
  count.sa_handler = [](int) { interruptions = interruptions + 1; };
  ASSERT_EQ(sigaction(SIGALRM, &count, nullptr), 0);
  std::string bytes(4 << 20, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const pid_t reader = fork();
  if (reader == 0) {
    close(ends[1]);
    std::string got;
    char chunk[1 << 16];
    for (ssize_t n; (n = read(ends[0], chunk, sizeof chunk)) > 0;) {
      got.append(chunk, static_cast<std::size_t>(n));
      usleep(200);
    }
    _exit(got == bytes ? 0 : 1);
  }
  close(ends[0]);
  const int before = interruptions;
  const itimerval every_millisecond{{0, 1000}, {0, 1000}};
  ASSERT_EQ(setitimer(ITIMER_REAL, &every_millisecond, nullptr), 0);
  const bool written = write_all(ends[1], bytes);
  const itimerval stop{};
  setitimer(ITIMER_REAL, &stop, nullptr);
  signal(SIGALRM, SIG_DFL);
  close(ends[1]);
  int status = -1;
  waitpid(reader, &status, 0);

  EXPECT_TRUE(written);
  EXPECT_GT(interruptions, before);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader got other bytes";
}

}  // namespace
