#include <gtest/gtest.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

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

}  // namespace
