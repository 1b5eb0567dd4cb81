// End-to-end tests of names that change while a run opens them, made on
// purpose by the preloaded shim or by a thread that swaps them as fast as
// it can.
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

#include "end_to_end_posix.h"

namespace {

// Thousands of runs, one after another, on a loaded machine: under the
// sanitizers, LeakSanitizer's look at each run's threads at its end is no
// part of what these tests hold, and alone can fail there.
std::vector<std::string> no_leak_check() {
  return {"ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"};
}

#ifdef SHIM
// Whatever a name leads to by the time it is opened, the files are compared
// as opened: no run empties its input, and no message goes into it.
TEST_F(EndToEnd, NamesThatChangeAsTheyAreOpenedAreComparedAgain) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer's library must be loaded first";
  const std::string icon = header_then("{0x01,0x02};");
  const std::string small_icon = "#define w 47\n#define h 48\n{1};";
  const struct {
    std::string_view name;
    std::string swap;        // NAME=TARGET: NAME leads to TARGET once it is opened
    std::string write_only;  // a file that only its owner may not read, if any
    std::string kept;        // the file that must be kept as it was
    std::string kept_contents;
    RunOptions options;
  } cases[] = {
      {"the input becomes the output", "in.xbm=out.txt", "", "out.txt", "old contents", {}},
      {"the input becomes the output, standard input closed",
       "in.xbm=out.txt",
       "",
       "out.txt",
       "old contents",
       {.stdin_closed = true}},
      {"the output becomes an input that cannot be read",
       "out.txt=w.xbm",
       "w.xbm",
       "w.xbm",
       icon,
       {.as_other_user = true}},
      {"the input becomes standard output",
       "in.xbm=log.txt",
       "",
       "log.txt",
       small_icon,
       {.stdout_to = "log.txt"}},
  };
  std::string skipped;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (const auto why = no_other_user(); why && c.options.as_other_user) {
      skipped += std::string(c.name) + ": " + *why + "\n";
      continue;
    }
    const fs::path dir = case_dir();
    fs::permissions(dir, fs::perms::all);  // for the other user
    write_file(dir / "in.xbm", icon);
    write_file(dir / "out.txt", "old contents");
    write_file(dir / c.kept, c.kept_contents);
    if (!c.write_only.empty()) {
      fs::permissions(dir / c.write_only,
                      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
    }
    RunOptions options = c.options;
    options.environment = with_shim("BITMAP_TOOLS_SWAP=" + c.swap);
    const std::string input = c.write_only.empty() ? "in.xbm" : c.write_only;
    const Ran result = run(dir, kIconflip, {input, "out.txt"}, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, c.options.stdout_to ? "" : kNoWay);
    EXPECT_EQ(read_file(dir / c.kept), c.kept_contents);
  }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// Writes bytes into the FIFO once a reader has opened it, for up to a
// minute.
void feed_fifo(const fs::path& fifo, const std::string& bytes) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kRunSeconds);
  int writer = -1;
  while ((writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && errno == ENXIO &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (writer < 0) return;
  if (write(writer, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    ADD_FAILURE() << "the FIFO took less than all";
  }
  close(writer);
}

// `iconflip in.fifo o >> log.txt &`, then `ln -sfn /dev/stdout o` while the
// run waits for a writer: the output's name leads to standard output's file
// by the time it is opened, and that file is written through standard
// output, never emptied. The shim makes the link just as the run opens the
// name for writing.
TEST_F(EndToEnd, AnOutputThatBecomesALinkToAGivenDescriptorIsWrittenThroughIt) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer's library must be loaded first";
  const struct {
    std::string_view name;
    std::string program;
    std::vector<std::string> args;
    std::string swap;
  } cases[] = {
      {"a link to /dev/stdout", kIconflip, {"in.fifo", "o"}, "o=/dev/stdout"},
      {"a link to /proc/self/fd/1", kIconflip, {"in.fifo", "o"}, "o=/proc/self/fd/1"},
      {"a link to standard output's file", kIconflip, {"in.fifo", "o"}, "o=log.txt"},
      {"out.dat a link to /dev/stdout", kBitrows, {"in.fifo"}, "out.dat=/dev/stdout"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = case_dir();
    write_case_files(dir);
    write_file(dir / "o", "old contents");
    write_file(dir / "out.dat", "old contents");
    ASSERT_EQ(mkfifo((dir / "in.fifo").c_str(), 0666), 0);
    std::thread writer(feed_fifo, dir / "in.fifo", c.program == kIconflip ? kIcon : kList);
    const Ran result =
        run(dir, c.program, c.args,
            {.stdout_to = "log.txt", .environment = with_shim("BITMAP_TOOLS_SWAP=" + c.swap)});
    writer.join();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(dir / "log.txt"),
              "earlier\n" + (c.program == kIconflip ? kByteList : kRows));
  }
}
#endif

// While a thread swaps each output's name between a file and a link to
// standard output's file as fast as it can, each tool runs 1,000 times
// (100 under an emulator, where each run takes many times as long):
// standard output's file only ever grows.
TEST_F(EndToEnd, AnOutputSwappedWhileItIsOpenedNeverEmptiesStandardOutputsFile) {
  const int runs = kRunPrefix.empty() ? 1000 : 100;
  write_case_files(dir_);
  // Stopped and joined however the test ends.
  const std::jthread swapper([this](const std::stop_token& stop) {
    const fs::path link = dir_ / "link";
    const fs::path file = dir_ / "file";
    while (!stop.stop_requested()) {
      for (const char* output : {"o", "out.dat"}) {
        const fs::path name = dir_ / output;
        if (symlink("log.txt", link.c_str()) == 0) rename(link.c_str(), name.c_str());
        const int made = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (made >= 0 && write(made, "old contents", 12) == 12) rename(file.c_str(), name.c_str());
        if (made >= 0) close(made);
      }
    }
  });
  std::string log = read_file(dir_ / "log.txt");
  int through_log = 0;
  for (const Tool& tool : both_tools("in.xbm", "in.txt", "o")) {
    for (int i = 0; i < runs; ++i) {
      const Ran result = run(dir_, tool.program, tool.args,
                             {.stdout_to = "log.txt", .environment = no_leak_check()});
      const std::string now = read_file(dir_ / "log.txt");
      // A name that changed between the two looks is refused.
      ASSERT_TRUE(result.status == 0 || result.status == 1)
          << tool.program << ", run " << i << ": status " << result.status << ", " << result.err;
      ASSERT_TRUE(now.starts_with(log)) << tool.program << ", run " << i;
      if (now.size() > log.size()) ++through_log;
      log = now;
    }
  }
  // Both ways were taken: through the log, and into the file.
  EXPECT_GT(through_log, 0);
  EXPECT_LT(through_log, 2 * runs);
}

// While a thread swaps each output's name between a file and a link to
// another process's descriptor on its log (a file that the run was not
// given), each tool runs 1,000 times (50 under an emulator): the log is
// never emptied nor written.
TEST_F(EndToEnd, AnOutputSwappedWithAnotherProcesssDescriptorNeverWritesIt) {
  const int runs = kRunPrefix.empty() ? 1000 : 50;
  write_case_files(dir_);
  write_file(dir_ / "theirs.txt", "their log\n");
  const pid_t holder = fork();
  if (holder == 0) {
    const int log = open((dir_ / "theirs.txt").c_str(), O_WRONLY | O_APPEND);
    if (log < 0 || dup2(log, 0) < 0) _exit(1);
    pause();
    _exit(0);
  }
  ASSERT_GT(holder, 0);
  // Ended however the test ends.
  const std::unique_ptr<const pid_t, void (*)(const pid_t*)> ended(&holder, [](const pid_t* pid) {
    kill(*pid, SIGTERM);
    waitpid(*pid, nullptr, 0);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::string theirs = "/proc/" + std::to_string(holder) + "/fd/0";
  {
    // Each name and a link beside it exchanged in one step, over and over.
    for (const char* output : {"o", "out.dat"}) {
      write_file(dir_ / output, "old contents");
      fs::create_symlink(theirs, dir_ / (std::string(output) + "-link"));
    }
    const std::jthread swapper([this](const std::stop_token& stop) {
      while (!stop.stop_requested()) {
        for (const char* output : {"o", "out.dat"}) {
          const std::string name = (dir_ / output).string();
          const std::string link = name + "-link";
          syscall(SYS_renameat2, AT_FDCWD, name.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
        }
      }
    });
    for (const Tool& tool : both_tools("in.xbm", "in.txt", "o")) {
      for (int i = 0; i < runs; ++i) {
        run(dir_, tool.program, tool.args, {.environment = no_leak_check()});
        ASSERT_EQ(read_file(dir_ / "theirs.txt"), "their log\n") << tool.program << ", run " << i;
      }
    }
  }
}

}  // namespace
