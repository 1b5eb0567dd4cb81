// End-to-end tests of runs that fail, or that meet what a user rarely
// arranges: writes that fail, limits, too little memory, closed standard
// streams, unreadable files.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "end_to_end_posix.h"

namespace {

// An input that never ends, like `yes 0x00, | bitrows /dev/stdin`, into an
// output that cannot be written: the first failed write ends the run.
TEST_F(EndToEnd, TheFirstFailedWriteEndsTheRun) {
  fs::create_symlink("/dev/full", dir_ / "out.dat");
  for (const auto& [tool, first] :
       {std::pair{Tool{kIconflip, {"/dev/stdin", "/dev/full"}, ""}, header_then("{")},
        std::pair{Tool{kBitrows, {"/dev/stdin"}, ""}, std::string()}}) {
    SCOPED_TRACE(tool.program);
    const Ran result =
        run(dir_, tool.program, tool.args, {.stdin_first = first, .stdin_repeated = "0x00,"});
    EXPECT_EQ(result.out, kNoWay);
    EXPECT_EQ(result.status, 1);
  }
}

// Into a full disk, or as into `>(head -c 10)` once head has gone.
TEST_F(EndToEnd, AWriteThatFailsIsReported) {
  write_file(dir_ / "in.xbm", header_then("{1,2,3};"));
  write_file(dir_ / "in.txt", "1,2,3,");
  for (const auto& [output, options] :
       {std::pair{"/dev/full", RunOptions{}},
        std::pair{"/dev/fd/3", RunOptions{.pipe_without_reader_at = 3}}}) {
    fs::remove(dir_ / "out.dat");
    fs::create_symlink(output, dir_ / "out.dat");
    for (const Tool& tool : both_tools("in.xbm", "in.txt", output)) {
      SCOPED_TRACE(tool.program + " " + output);
      const Ran result = run(dir_, tool.program, tool.args, options);
      EXPECT_EQ(result.out, kNoWay);
      EXPECT_EQ(result.status, 1);  // not 128 + SIGPIPE
    }
  }
}

// As `(cat smiley.xbm; sleep 60) | iconflip /dev/stdin smiley.txt`: the run
// ends with its data, not with the pipe.
TEST_F(EndToEnd, PipedInputIsConvertedAsItArrives) {
  const std::string icon = read_file(kExamples / "smiley.xbm");
  ASSERT_EQ(iconflip({(kExamples / "smiley.xbm").string(), "from-file.txt"}).status, 0);
  const Ran flipped = iconflip({"/dev/stdin", "from-pipe.txt"}, {.stdin_first = icon});
  EXPECT_EQ(flipped.status, 0);
  EXPECT_EQ(read_file(dir_ / "from-pipe.txt"), read_file(dir_ / "from-file.txt"));

  const Ran rows = bitrows({"/dev/stdin"}, {.stdin_first = "1,2,3 zz"});
  EXPECT_EQ(rows.status, 0);
  EXPECT_EQ(read_file(dir_ / "out.dat"), "000000000000000100000000000000100000000000000011");
}

TEST_F(EndToEnd, TheOutputIsCreatedReadableAndWritableLessTheUmask) {
  write_file(dir_ / "in.xbm", header_then("{1};"));
  write_file(dir_ / "in.txt", "1,");
  for (const auto& [mask, perms] :
       {std::pair{0U, fs::perms(0666)}, std::pair{027U, fs::perms(0640)}}) {
    for (const Tool& tool : both_tools("in.xbm", "in.txt", "out.txt")) {
      SCOPED_TRACE(tool.program + " " + std::to_string(mask));
      fs::remove(dir_ / tool.output);
      ASSERT_EQ(run(dir_, tool.program, tool.args, {.umask = mask}).status, 0);
      EXPECT_EQ(fs::status(dir_ / tool.output).permissions(), perms);
    }
  }
}

// With standard input closed, the input, or the output when the input
// cannot be opened, gets descriptor 0.
TEST_F(EndToEnd, ClosedStandardInputIsNoDifference) {
  write_file(dir_ / "in.xbm", header_then("{1};"));
  write_file(dir_ / "in.txt", "1,");
  for (const Tool& tool : both_tools("in.xbm", "in.txt", "out.txt")) {
    SCOPED_TRACE(tool.program);
    const Ran converted = run(dir_, tool.program, tool.args, {.stdin_closed = true});
    EXPECT_EQ(converted.out, "");
    EXPECT_EQ(converted.status, 0);
    EXPECT_FALSE(read_file(dir_ / tool.output).empty());

    std::vector<std::string> missing_input = tool.args;
    missing_input[0] = "missing";
    const Ran missing = run(dir_, tool.program, missing_input, {.stdin_closed = true});
    EXPECT_EQ(missing.out, kNoWay);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(read_file(dir_ / tool.output), "");
  }
}

TEST_F(EndToEnd, AWritePastTheFileSizeLimitIsAFailedWrite) {
  constexpr unsigned long long kLimit = 10'000;
  write_file(dir_ / "in.xbm", header_then("{" + repeated("0x01,", 3000) + "}"));
  write_file(dir_ / "in.txt", repeated("0x01,", 1000));
  for (const Tool& tool : both_tools("in.xbm", "in.txt", "out.txt")) {
    SCOPED_TRACE(tool.program);
    const Ran result = run(dir_, tool.program, tool.args, {.limit = Limit{RLIMIT_FSIZE, kLimit}});
    EXPECT_EQ(result.out, kNoWay);
    EXPECT_EQ(result.status, 1);  // not killed by SIGXFSZ
    EXPECT_EQ(fs::file_size(dir_ / tool.output), kLimit);
  }
}

// From too little memory to load the program to enough for the whole
// run, every limit either lets the run complete or ends it with the
// message: never an abort. Below what the system needs to map the
// program, it kills the program with SIGSEGV before it starts; from
// there up to what the C library needs, the dynamic loader gives up with
// 127.
TEST_F(EndToEnd, TooLittleMemoryIsAFailureLikeAnyOther) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer needs terabytes of address space";
  if (!kRunPrefix.empty()) GTEST_SKIP() << "an emulator's own memory would be limited too";
  write_file(dir_ / "in.xbm", header_then("{0x01,0x02,0x03};"));
  write_file(dir_ / "in.txt", "0x12345,0x1,");  // the wide number needs memory of its own
  const std::string_view converted[] = {"0x80,0x40,0xc0,", "100100011010001010000000000000001"};
  int index = 0;
  for (const Tool& tool : both_tools("in.xbm", "in.txt", "out.txt")) {
    SCOPED_TRACE(tool.program);
    int refused = 0;
    int completed = 0;
    bool mapped = false;
    fs::remove(dir_ / tool.output);
    for (unsigned long long kib = 512; kib <= 16ULL * 1024; kib += 128) {
      SCOPED_TRACE(kib);
      const Ran result =
          run(dir_, tool.program, tool.args, {.limit = Limit{RLIMIT_AS, kib * 1024}});
      const bool not_started = result.out.empty() && result.err.empty() &&
                               result.status == 128 + SIGSEGV && !fs::exists(dir_ / tool.output);
      if (!mapped && not_started) continue;
      mapped = true;
      if (result.status == 127 && result.out.empty()) continue;  // too little to load at all
      EXPECT_EQ(result.err, "");
      if (result.status == 0) {
        ++completed;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(read_file(dir_ / tool.output), converted[index]);
      } else {
        ++refused;
        EXPECT_EQ(result.out, kNoWay);
        EXPECT_EQ(result.status, 1);
      }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(completed, 0);
    ++index;
  }
}

TEST_F(EndToEnd, UnreadableInputIsReported) {
  if (const auto why = no_other_user()) GTEST_SKIP() << *why;
  fs::permissions(dir_, fs::perms::all);  // for the other user
  write_file(dir_ / "secret.txt", header_then("{1};"));
  fs::permissions(dir_ / "secret.txt", fs::perms::none);
  for (const Tool& tool : both_tools("secret.txt", "secret.txt", "out.txt")) {
    SCOPED_TRACE(tool.program);
    const Ran result = run(dir_, tool.program, tool.args, {.as_other_user = true});
    EXPECT_EQ(result.out, kNoWay);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(dir_ / tool.output), "");
  }
}

// `exec iconflip in.xbm out.txt <&- >&-`: were the files to open as
// descriptors 0 and 1, a message would land in the output. Whatever memory
// the run has, the output holds the byte list or nothing.
TEST_F(EndToEnd, ClosedStandardStreamsNeverPutAMessageIntoAFile) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer needs terabytes of address space";
  if (!kRunPrefix.empty()) GTEST_SKIP() << "an emulator's own memory would be limited too";
  write_file(dir_ / "in.xbm", header_then("{0x01,0x02,0x03};"));
  write_file(dir_ / "in.txt", "0x12345,0x1,");
  const std::string_view converted[] = {"0x80,0x40,0xc0,", "100100011010001010000000000000001"};
  int index = 0;
  for (const Tool& tool : both_tools("in.xbm", "in.txt", "out.txt")) {
    SCOPED_TRACE(tool.program);
    int refused = 0;
    for (unsigned long long kib = 1024; kib <= 16ULL * 1024; kib += 128) {
      SCOPED_TRACE(kib);
      fs::remove(dir_ / tool.output);
      const Ran result =
          run(dir_, tool.program, tool.args,
              {.limit = Limit{RLIMIT_AS, kib * 1024}, .stdin_closed = true, .stdout_closed = true});
      if (result.status == 127) continue;  // too little to load at all
      if (result.status != 0) ++refused;
      EXPECT_EQ(result.status == 0 ? converted[index] : "", read_file(dir_ / tool.output));
    }
    EXPECT_GT(refused, 0);
    ++index;
  }

  // No file of the run takes the descriptor of a standard stream closed at
  // the start, and a name that leads to such a descriptor leads to no file.
  const std::string icon = read_file(dir_ / "in.xbm");
  const Ran to_closed = iconflip({"in.xbm", "/dev/fd/1"}, {.stdout_closed = true});
  EXPECT_EQ(to_closed.status, 1);
  EXPECT_EQ(read_file(dir_ / "in.xbm"), icon);
}

// `bitrows /dev/stdin <&-`: the descriptor that the run's own set-up fills
// is none the process was given, by whatever name.
TEST_F(EndToEnd, ANameOfADescriptorClosedAtTheStartLeadsToNoFile) {
  const RunOptions no_stdin{.stdin_closed = true};
  const FileCase cases[] = {
      // clang-format off
      {"/dev/stdin", kBitrows, {"/dev/stdin"}, no_stdin, 1, {{"out.dat", ""}}, std::string(kNoWay)},
      {"/dev/fd/0", kBitrows, {"/dev/fd/0"}, no_stdin, 1, {{"out.dat", ""}}, std::string(kNoWay)},
      {"/proc/self/fd/0", kBitrows, {"/proc/self/fd/0"}, no_stdin, 1, {{"out.dat", ""}},
       std::string(kNoWay)},
      {"/dev/fd//0", kBitrows, {"/dev/fd//0"}, no_stdin, 1, {{"out.dat", ""}},
       std::string(kNoWay)},
      {"a link to /dev/stdin", kBitrows, {"to-stdin"}, no_stdin, 1, {{"out.dat", ""}},
       std::string(kNoWay)},
      {"/dev/fd/2, standard error closed", kBitrows, {"/dev/fd/2"}, {.stderr_closed = true}, 1,
       {{"out.dat", ""}}, std::string(kNoWay)},
      {"iconflip /dev/stdin", kIconflip, {"/dev/stdin", "out.txt"}, no_stdin, 1, {{"out.txt", ""}},
       std::string(kNoWay)},
      // The null device that fills the closed one is also the file of a
      // given descriptor, which the name still does not lead to.
      {"/proc/self/fd/0 beside a given null device", kBitrows, {"/proc/self/fd/0"},
       {.stdin_closed = true, .append = Redirect{3, "/dev/null", true}}, 1, {{"out.dat", ""}},
       std::string(kNoWay)},
      {"a link to /dev/stdin beside a given null device", kBitrows, {"to-stdin"},
       {.stdin_closed = true, .append = Redirect{3, "/dev/null", true}}, 1, {{"out.dat", ""}},
       std::string(kNoWay)},
      {"/proc/self/fd/2 as the output", kIconflip, {"in.xbm", "/proc/self/fd/2"},
       {.stderr_closed = true}, 1, {}, std::string(kNoWay)},
      {"a link to /dev/stderr as out.dat", kBitrows, {"in.txt"}, {.stderr_closed = true}, 1, {},
       std::string(kNoWay)},
      {"/proc/self/fd/2 as the output beside a given null device", kIconflip,
       {"in.xbm", "/proc/self/fd/2"}, {.stderr_closed = true, .append = Redirect{3, "/dev/null"}},
       1, {}, std::string(kNoWay)},
      // clang-format on
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = case_dir();
    write_case_files(dir);
    if (c.args[0] == "in.txt") {
      fs::create_symlink("/dev/stderr", dir / "out.dat");
    } else {
      write_file(dir / "out.dat", "old contents");
    }
    fs::create_symlink("/dev/stdin", dir / "to-stdin");
    const Ran result = run(dir, c.program, c.args, c.options);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, *c.out);
    expect_files(dir, c);
  }
}

// `(sleep 1; iconflip) | true`: even the usage message goes into a pipe
// without a reader, and the run still ends with its status, not a signal.
TEST_F(EndToEnd, AUsageMessageIntoAClosedPipeEndsWithStatusOne) {
  for (const std::string& program : {kIconflip, kBitrows}) {
    SCOPED_TRACE(program);
    EXPECT_EQ(run(dir_, program, {}, {.pipe_without_reader_at = 1}).status, 1);
  }
}

#ifdef SHIM
// A close that reports the output's data lost is a failed write.
TEST_F(EndToEnd, AFailedCloseOfTheOutputIsReported) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer's library must be loaded first";
  write_file(dir_ / "in.xbm", header_then("{0x01,0x02};"));
  write_file(dir_ / "in.txt", "1,2,");
  for (const Tool& tool : both_tools("in.xbm", "in.txt", "out.txt")) {
    SCOPED_TRACE(tool.program);
    const Ran result = run(dir_, tool.program, tool.args,
                           {.environment = with_shim("BITMAP_TOOLS_FAIL_CLOSE=" + tool.output)});
    EXPECT_EQ(result.out, kNoWay);
    EXPECT_EQ(result.status, 1);
  }
}
#endif

// `iconflip in.xbm out.txt 2>&-` where there is no /dev/null (here an
// empty /dev): the closed streams are filled from pipes, standard input
// reads an end at once and standard error writes into a pipe that nobody
// reads, and an open standard output still gets every message.
TEST_F(EndToEnd, ClosedStreamsWithoutANullDeviceAreFilledFromAPipe) {
  if (const std::optional<std::string> reason = no_mount_namespace(dir_)) GTEST_SKIP() << *reason;
  const std::string usage = "usage: iconflip XBM-FILE BYTE-LIST-FILE\n";
  const FileCase cases[] = {
      // clang-format off
      {"standard error closed", kIconflip, {"in.xbm", "out.txt"}, {.stderr_closed = true}, 0,
       {{"out.txt", kByteList}}, ""},
      {"the usage line, standard input and error closed", kIconflip, {},
       {.stdin_closed = true, .stderr_closed = true}, 1, {}, usage},
      {"bitrows' usage line", kBitrows, {}, {.stderr_closed = true}, 1, {},
       "usage: bitrows HEX-LIST-FILE\n"},
      {"no such input", kIconflip, {"missing.xbm", "out.txt"}, {.stderr_closed = true}, 1,
       {{"out.txt", ""}}, std::string(kNoWay)},
      {"standard input closed, and read by its name", kBitrows, {"/dev/stdin"},
       {.stdin_closed = true}, 1, {{"out.dat", ""}}, std::string(kNoWay)},
      {"standard output closed", kIconflip, {"in.xbm", "out.txt"}, {.stdout_closed = true}, 0,
       {{"out.txt", kByteList}}, ""},
      {"standard output closed, and written by its name", kIconflip, {"in.xbm", "/dev/stdout"},
       {.stdout_closed = true}, 1, {{"out.txt", "old contents"}}, ""},
      {"a file at /dev/null, standard output closed", kIconflip, {"missing.xbm", "out.txt"},
       {.stdout_closed = true}, 1, {{"victim", "victim\n"}, {"out.txt", ""}}, ""},
      {"a file at /dev/null, all closed", kIconflip, {"missing.xbm", "out.txt"},
       {.stdin_closed = true, .stdout_closed = true, .stderr_closed = true}, 1,
       {{"victim", "victim\n"}, {"out.txt", ""}}, ""},
      // clang-format on
  };
  // A /dev/null that is no character device is no null device either.
  const std::string kNoDev = "mount -t tmpfs none /dev";
  const std::string kFileAtNull = kNoDev + " && ln -s \"$PWD/victim\" /dev/null";
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = case_dir();
    write_case_files(dir);
    write_file(dir / "out.dat", "old contents");
    write_file(dir / "victim", "victim\n");
    const Ran result =
        run_in_namespace(dir, c.name.starts_with("a file at /dev/null") ? kFileAtNull : kNoDev,
                         c.program, c.args, c.options);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(result.out, *c.out);
    expect_files(dir, c);
  }
}

}  // namespace
