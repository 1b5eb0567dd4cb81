// End-to-end tests of what only a real system shows of a run's files:
// descriptors set not to block, two views of one file, a process's own
// directories and another process's descriptors, facts that the system
// will not give, and a set-up that cannot be made.
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <thread>

#include "end_to_end_posix.h"

namespace {

// Starts command in dir with in and out as its standard input and output,
// standard error on the null device, and no other descriptor of the
// test's, under the emulator that runs the tools where one does: the
// process's id.
pid_t start(const fs::path& dir, const std::vector<std::string>& command, int in, int out,
            bool tool = true) {
  std::vector<std::string> full = tool ? kRunPrefix : std::vector<std::string>{};
  full.insert(full.end(), command.begin(), command.end());
  std::vector<char*> argv;
  argv.reserve(full.size() + 1);
  for (std::string& word : full) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  for (int fd = 3; fd < 256; ++fd) posix_spawn_file_actions_addclose(&actions, fd);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int status_of(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) std::abort();
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void set_not_blocking(int descriptor) {
  fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | O_NONBLOCK);
}

// A run whose standard output is a pipe, which takes every message: what
// it printed there is out.
Ran run_into_pipe(const fs::path& dir, const std::vector<std::string>& command,
                  RunOptions options = {}) {
  int ends[2];
  if (pipe(ends) != 0) std::abort();
  options.stdout_shared = ends[1];
  Ran ran = run_program(dir, command, options);
  close(ends[1]);
  ran.out = read_ready(ends[0]);
  close(ends[0]);
  return ran;
}

// What a run of program on its input file writes, as a file.
std::string converted(const fs::path& dir, const std::string& program,
                      const std::vector<std::string>& args, const std::string& output) {
  EXPECT_EQ(run(dir, program, args).status, 0);
  return read_file(dir / output);
}

// A parent may hand its pipes over set not to block: every read and write
// that would block waits instead, and no byte nor message is lost.
TEST_F(EndToEnd, DescriptorsSetNotToBlockAreWaitedFor) {
  write_file(dir_ / "in.xbm", read_file(kExamples / "smiley.xbm"));
  write_file(dir_ / "in.txt", repeated("0x1234,", 70000));
  const std::string byte_list = converted(dir_, kIconflip, {"in.xbm", "list.txt"}, "list.txt");
  const std::string rows = converted(dir_, kBitrows, {"in.txt"}, "out.dat");
  fs::remove(dir_ / "out.dat");

  {
    SCOPED_TRACE("standard input, fed 100 bytes at a time");
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    set_not_blocking(ends[0]);
    const int out = open((dir_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const pid_t pid = start(dir_, {kIconflip, "/dev/stdin", "fed.txt"}, ends[0], out);
    close(ends[0]);
    close(out);
    const std::string icon = read_file(dir_ / "in.xbm");
    // A run that stops reading early leaves the rest unwritten.
    const auto ignored = std::signal(SIGPIPE, SIG_IGN);
    for (std::size_t at = 0; at < icon.size(); at += 100) {
      const std::string_view part = std::string_view(icon).substr(at, 100);
      if (write(ends[1], part.data(), part.size()) != static_cast<ssize_t>(part.size())) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::signal(SIGPIPE, ignored);
    close(ends[1]);
    EXPECT_EQ(status_of(pid), 0);
    EXPECT_EQ(read_file(dir_ / "fed.txt"), byte_list);
    EXPECT_EQ(read_file(dir_ / "stdout"), "");
  }
  {
    SCOPED_TRACE("out.dat a link to standard output, read slowly");
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    set_not_blocking(ends[1]);
    fs::create_symlink("/dev/stdout", dir_ / "out.dat");
    const int in = open("/dev/null", O_RDONLY);
    const pid_t pid = start(dir_, {kBitrows, "in.txt"}, in, ends[1]);
    close(in);
    close(ends[1]);
    std::string got;
    char chunk[65536];
    for (ssize_t size; (size = read(ends[0], chunk, sizeof chunk)) > 0;) {
      got.append(chunk, static_cast<std::size_t>(size));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    close(ends[0]);
    EXPECT_EQ(status_of(pid), 0);
    EXPECT_EQ(got.size(), rows.size());
    EXPECT_TRUE(got == rows);
  }
  {
    SCOPED_TRACE("a failed run's message into a full pipe");
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    set_not_blocking(ends[1]);
    const std::string filler(4096, 'f');
    std::size_t full = 0;
    for (ssize_t put; (put = write(ends[1], filler.data(), filler.size())) > 0;) {
      full += static_cast<std::size_t>(put);
    }
    const int in = open("/dev/null", O_RDONLY);
    const pid_t pid = start(dir_, {kIconflip, "missing.xbm", "o.txt"}, in, ends[1]);
    close(in);
    close(ends[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    set_not_blocking(ends[0]);
    std::string got;
    char chunk[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kRunSeconds);
    for (;;) {
      const ssize_t size = read(ends[0], chunk, sizeof chunk);
      if (size > 0) got.append(chunk, static_cast<std::size_t>(size));
      if (size == 0 || std::chrono::steady_clock::now() > deadline) break;
      if (size < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    close(ends[0]);
    EXPECT_EQ(status_of(pid), 1);
    EXPECT_EQ(got, std::string(full, 'f') + std::string(kNoWay));
  }
}

// An overlay shows a file of its upper directory under its own volume
// number and under the upper one's: the two views are one file, never
// emptied as the output of a run that reads the other, nor given a message.
TEST_F(EndToEnd, TwoViewsOfOneFileAreOneFile) {
  if (const std::optional<std::string> reason = no_mount_namespace(dir_)) GTEST_SKIP() << *reason;
  const std::string overlay =
      "mkdir -p lower work m && mount -t overlay overlay "
      "-o lowerdir=lower,upperdir=u,workdir=work m && : >> m/low.xbm";
  const std::string not_48 = "#define w 47\n#define h 48\n{1};";
  const FileCase cases[] = {
      // clang-format off
      {"the input by the merged view, the output by the upper one", kIconflip,
       {"m/in.xbm", "u/in.xbm"}, {}, 1, {{"u/in.xbm", kIcon}}, std::string(kNoWay)},
      {"the other way", kIconflip, {"u/in.xbm", "m/in.xbm"}, {}, 1, {{"u/in.xbm", kIcon}},
       std::string(kNoWay)},
      // The merged view shows the lower file's index, the upper file
      // another.
      {"a file copied up from the lower layer", kIconflip, {"u/low.xbm", "m/low.xbm"}, {}, 1,
       {{"u/low.xbm", kIcon}}, std::string(kNoWay)},
      {"the same, the other way", kIconflip, {"m/low.xbm", "u/low.xbm"}, {}, 1,
       {{"u/low.xbm", kIcon}}, std::string(kNoWay)},
      {"out.dat, run in the merged view, as the upper one's input", kBitrows, {"../u/out.dat"},
       {}, 1, {{"u/out.dat", kList}}, std::string(kNoWay)},
      // Which may be the file or not, so it is not written through.
      {"standard output's file by the other view", kIconflip, {"m/in.xbm", "m/log.txt"},
       {.stdout_to = "u/log.txt"}, 1, {{"u/log.txt", "earlier\nNo way!"}}, ""},
      // The message goes to standard error instead.
      {"standard output the input by the other view", kIconflip, {"m/bad.xbm", "out.txt"},
       {.stdout_to = "u/bad.xbm"}, 1, {{"u/bad.xbm", not_48}}, ""},
      // clang-format on
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = case_dir();
    fs::create_directory(dir / "u");
    write_case_files(dir / "u");
    write_file(dir / "u" / "out.dat", kList);
    write_file(dir / "u" / "bad.xbm", not_48);
    fs::create_directory(dir / "lower");
    write_file(dir / "lower" / "low.xbm", kIcon);
    const std::string setup = c.program == kBitrows ? overlay + " && cd m" : overlay;
    const Ran result = run_in_namespace(dir, setup, c.program, c.args, c.options);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(result.out, *c.out);
    if (c.args[0] == "m/bad.xbm") {
      EXPECT_EQ(result.err, kNot48x48);
    }
    expect_files(dir, c);
  }
}

// An overlay's view of a file copied up from its lower layer shows the
// lower file's index: a descriptor on the upper file is never written
// through, nor that file emptied, for the merged view's name.
TEST_F(EndToEnd, ADescriptorOnAnotherViewOfACopiedUpFileIsNeverWrittenThrough) {
  if (const std::optional<std::string> reason = no_mount_namespace(dir_)) GTEST_SKIP() << *reason;
  write_case_files(dir_);
  fs::create_directories(dir_ / "lower");
  fs::create_directories(dir_ / "u");
  write_file(dir_ / "lower" / "log", "their log\n");
  const std::string setup =
      "mkdir -p work m && mount -t overlay overlay -o lowerdir=lower,upperdir=u,workdir=work m "
      "&& : >> m/log && exec 3>>u/log";
  for (const Tool& tool : both_tools("in.xbm", "in.txt", "m/log")) {
    SCOPED_TRACE(tool.program);
    fs::remove(dir_ / "u" / "log");
    fs::remove_all(dir_ / "work");
    if (tool.program == kBitrows) fs::create_symlink("m/log", dir_ / "out.dat");
    const Ran result = run_in_namespace(dir_, setup, tool.program, tool.args);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, kNoWay);
    EXPECT_EQ(read_file(dir_ / "u" / "log"), "their log\n");
  }
}

// A directory mounted over the process's own directory of descriptors,
// with numbers of its own, is no listing of them: each number is looked
// at instead, and descriptor 7's file is written through it.
TEST_F(EndToEnd, ADirectoryMountedOverTheDescriptorsListIsNone) {
  if (kAddressSanitizer) GTEST_SKIP() << "LeakSanitizer needs /proc";
  if (!fs::exists("/proc/1")) GTEST_SKIP() << "no process 1 in /proc, whose numbers to mount";
  if (const std::optional<std::string> reason = no_mount_namespace(dir_)) GTEST_SKIP() << *reason;
  write_case_files(dir_);
  const Ran result = run_in_namespace(dir_, "exec 7>>log.txt && mount --bind /proc /proc/$$/fd",
                                      kIconflip, {"in.xbm", "log.txt"});
  if (result.status != 0 && result.status != 1) GTEST_SKIP() << "the mount is refused here";
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read_file(dir_ / "log.txt"), "earlier\n" + kByteList);
}

// Two files of two volumes that have one index (here the first file of
// each of two new file systems) may be one file seen twice: a descriptor
// on the one is never written through for the other, whose old contents
// are kept as well.
TEST_F(EndToEnd, AFileOfTheSameIndexOnAnotherVolumeIsNeverWrittenThrough) {
  if (!kRunPrefix.empty()) GTEST_SKIP() << "the check runs a shell in the namespace";
  if (const std::optional<std::string> reason = no_mount_namespace(dir_)) GTEST_SKIP() << *reason;
  write_case_files(dir_);
  const std::string setup =
      "mkdir -p a b && mount -t tmpfs none a && mount -t tmpfs none b && printf old > a/x && "
      "printf 'log\\n' > b/log && exec 3>>b/log";
  const std::string run_and_show =
      "[ \"$(stat -c %i a/x)\" = \"$(stat -c %i b/log)\" ] || { echo other; exit 9; }; "
      "\"$0\" \"$@\"; status=$?; cat a/x b/log; exit $status";
  const Ran result =
      run_in_namespace(dir_, setup, "sh", {"-c", run_and_show, kIconflip, "in.xbm", "a/x"});
  if (result.status == 9) GTEST_SKIP() << "the two new files have indexes of their own here";
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, std::string(kNoWay) + "oldlog\n");
}

// A name through a process's own directories (/proc/self/root,
// /proc/self/cwd) that ends in a descriptor's link is that descriptor, as
// /dev/stdin is: read from where it stands, and refused as the output
// where the descriptor cannot be written.
TEST_F(EndToEnd, ANameThroughAProcesssDirectoriesIsTheDescriptorItEndsIn) {
  const std::string before = "skipped\n";
  write_case_files(dir_);
  write_file(dir_ / "file", before + kIcon + "rest");
  fs::create_symlink("/dev/stdin", dir_ / "to-stdin");
  const int null = open("/dev/null", O_RDONLY);
  // Each spelling as /dev/stdin itself leaves the shared position.
  off_t left = -1;
  for (const std::string& name :
       {std::string("/dev/stdin"), std::string("/proc/self/root/dev/stdin"),
        std::string("/proc/self/root/proc/self/fd/0"), std::string("/proc/self/cwd/to-stdin"),
        std::string("/proc/thread-self/root/dev/fd/0")}) {
    SCOPED_TRACE(name);
    const int shared = open((dir_ / "file").c_str(), O_RDONLY);
    ASSERT_EQ(lseek(shared, static_cast<off_t>(before.size()), SEEK_SET),
              static_cast<off_t>(before.size()));
    const Ran read = run(dir_, kIconflip, {name, "out.txt"}, {.stdin_shared = shared});
    EXPECT_EQ(read.status, 0) << read.out;
    EXPECT_EQ(read_file(dir_ / "out.txt"), kByteList);
    if (left < 0) left = lseek(shared, 0, SEEK_CUR);
    EXPECT_EQ(lseek(shared, 0, SEEK_CUR), left);
    close(shared);

    write_file(dir_ / "out.txt", "old contents");
    const Ran refused = run(dir_, kIconflip, {"in.xbm", name}, {.stdin_shared = null});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, kNoWay);
  }
  // At the ';' that ends the data, the first byte the run did not take.
  EXPECT_EQ(left, static_cast<off_t>(before.size() + kIcon.size() - 1));
  close(null);
}

// A descriptor of another process is none the run was given, whatever it
// leads to: `/proc/PID/fd/3` is refused as the output, and the parent's
// log kept, and refused as the input.
TEST_F(EndToEnd, AnotherProcesssDescriptorIsRefused) {
  const FileCase cases[] = {
      // clang-format off
      {"as the output", kIconflip, {"in.xbm", "theirs"}, {}, 1, {{"log.txt", "earlier\n"}},
       std::string(kNoWay)},
      {"as out.dat", kBitrows, {"in.txt"}, {}, 1, {{"log.txt", "earlier\n"}}, std::string(kNoWay)},
      {"as the input", kIconflip, {"theirs", "out.txt"}, {}, 1,
       {{"log.txt", "earlier\n"}, {"out.txt", ""}}, std::string(kNoWay)},
      // clang-format on
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = case_dir();
    write_case_files(dir);
    // Another process that holds the log open, appending, as descriptor 3.
    const int log = open((dir / "log.txt").c_str(), O_RDWR | O_APPEND);
    const pid_t holder = start(dir, {"sleep", "60"}, log, log, false);
    close(log);
    const std::string theirs = "/proc/" + std::to_string(holder) + "/fd/0";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    fs::create_symlink(theirs, dir / "theirs");
    fs::create_symlink(theirs, dir / "out.dat");
    const Ran result = run(dir, c.program, c.args, c.options);
    kill(holder, SIGTERM);
    status_of(holder);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, *c.out);
    expect_files(dir, c);
  }
}

#ifdef SHIM
// Where the system will not give a fact (a descriptor's file, the
// descriptors' listing, a file system, a link), the run takes nothing for
// "none": the output is kept and the run fails, or another way to the
// same fact is taken.
TEST_F(EndToEnd, AFactThatCannotBeHadNeverEmptiesAFile) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer's library must be loaded first";
  const std::string appending = "exec 7>>log.txt";
  const struct {
    std::string_view name;
    std::string setting;
    std::string setup;
    std::vector<std::string> args;
    int status;
    std::string log;
  } cases[] = {
      // clang-format off
      {"descriptor 7's file cannot be had", "BITMAP_TOOLS_FAIL_FSTAT=7", appending,
       {"in.xbm", "log.txt"}, 1, "earlier\n"},
      {"the listing refused at once: each descriptor is looked at", "BITMAP_TOOLS_FAIL_LISTING=1",
       appending, {"in.xbm", "log.txt"}, 0, "earlier\n" + kByteList},
      {"the listing fails on a later read", "BITMAP_TOOLS_FAIL_LISTING=2", appending,
       {"in.xbm", "log.txt"}, 0, "earlier\n" + kByteList},
      {"no file system can be told: /dev/stdin as the input", "BITMAP_TOOLS_FAIL_FSTATFS=1",
       "exec <in.xbm", {"/dev/stdin", "log.txt"}, 1, "earlier\n"},
      {"no link can be read: /dev/fd/7 as the output", "BITMAP_TOOLS_FAIL_READLINK=1", appending,
       {"in.xbm", "/dev/fd/7"}, 1, "earlier\n"},
      // Whoever reads on would miss what the run read ahead.
      {"standard input not left where the run stopped", "BITMAP_TOOLS_FAIL_LSEEK=1",
       "exec <in.xbm", {"/dev/stdin", "out.txt"}, 1, "earlier\n"},
      // clang-format on
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = case_dir();
    write_case_files(dir);
    std::vector<std::string> command = {"sh", "-c", c.setup + " && exec \"$@\"", "sh"};
    command.insert(command.end(), kRunPrefix.begin(), kRunPrefix.end());
    command.push_back(kIconflip);
    command.insert(command.end(), c.args.begin(), c.args.end());
    const Ran result = run_into_pipe(dir, command, {.environment = with_shim(c.setting)});
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(read_file(dir / "log.txt"), c.log);
    EXPECT_EQ(result.out, c.status == 0 ? "" : kNoWay);
  }
}
#endif

// With few descriptors to spare, a name of a descriptor still leads to it;
// a set-up that cannot be made at all (standard input closed, no null
// device, no room for a pipe) fails with its message.
TEST_F(EndToEnd, FewDescriptorsToSpare) {
  if (!kRunPrefix.empty()) GTEST_SKIP() << "an emulator's own descriptors would be limited too";
  write_case_files(dir_);
  const Ran in =
      run_from_shell(dir_, "exec <in.xbm && ulimit -n 5", kIconflip, {"/dev/stdin", "out.txt"});
  EXPECT_EQ(in.status, 0);
  EXPECT_EQ(read_file(dir_ / "out.txt"), kByteList);
  const Ran out =
      run_from_shell(dir_, "exec >>log.txt && ulimit -n 4", kIconflip, {"in.xbm", "/dev/stdout"});
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(read_file(dir_ / "log.txt"), "earlier\n" + kByteList);

  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizers' runtime needs a /dev and descriptors";
  if (const std::optional<std::string> reason = no_mount_namespace(dir_)) GTEST_SKIP() << *reason;
  write_file(dir_ / "out.txt", "old contents");
  std::vector<std::string> command = in_mount_namespace("mount -t tmpfs none /dev && ulimit -n 3");
  command.insert(command.end(), {kIconflip, "in.xbm", "out.txt"});
  const Ran set_up = run_into_pipe(dir_, command, {.stdin_closed = true});
  EXPECT_EQ(set_up.status, 1);
  EXPECT_EQ(set_up.out, kNoWay);
  EXPECT_EQ(read_file(dir_ / "out.txt"), "old contents");
}

// A whole name of PATH_MAX bytes or more cannot be taken by the system at
// once, and may name any file: as the input it keeps the output, as the
// output it is kept.
TEST_F(EndToEnd, ANameTooLongToTakeAtOnceIsADoubt) {
  write_case_files(dir_);
  std::string name;
  while (name.size() < PATH_MAX) name += "./";
  name += "in.xbm";
  std::vector<std::string> command = kRunPrefix;
  command.insert(command.end(), {kIconflip, name, "out.txt"});
  const Ran in = run_into_pipe(dir_, command);
  EXPECT_EQ(in.status, 1);
  EXPECT_EQ(in.out, kNoWay);
  EXPECT_EQ(read_file(dir_ / "out.txt"), "old contents");
  const Ran out = run(dir_, kIconflip, {"in.xbm", name});
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(read_file(dir_ / "in.xbm"), kIcon);
}

}  // namespace
