// End-to-end tests of the names a user may give: links, descriptors,
// FIFOs, terminals and sockets, and names that lead nowhere.
#include <sys/resource.h>
#include <sys/stat.h>

#include "end_to_end_posix.h"

namespace {

// However the output leads back to the input, and whether or not the
// input can be opened at all, the run is refused at once and the file is
// left exactly as it was.
TEST_F(EndToEnd, AnOutputThatIsTheInputIsRefusedWhateverItIs) {
  if (const auto why = no_other_user()) GTEST_SKIP() << *why;
  const std::string icon = header_then("{0x01,0x02};");
  const std::string list = "1,2,3,\n";
  enum class Make { symbolic_link, fifo, write_only_file };
  const struct {
    std::string_view name;
    std::string program;
    Make make;
    std::string file;  // the input
    std::string link;  // a symbolic link to it, if any
    std::vector<std::string> args;
  } cases[] = {
      // clang-format off
      {"output links to the input", kIconflip, Make::symbolic_link, "icon.xbm", "link.xbm",
       {"icon.xbm", "link.xbm"}},
      {"input links to the output", kIconflip, Make::symbolic_link, "icon.xbm", "link.xbm",
       {"link.xbm", "icon.xbm"}},
      {"input links to out.dat", kBitrows, Make::symbolic_link, "out.dat", "list.txt",
       {"list.txt"}},
      {"out.dat links to the input", kBitrows, Make::symbolic_link, "list.txt", "out.dat",
       {"list.txt"}},
      {"one FIFO", kIconflip, Make::fifo, "pipe", "", {"pipe", "pipe"}},
      {"out.dat a FIFO", kBitrows, Make::fifo, "out.dat", "", {"out.dat"}},
      {"an input that may be written but not read", kIconflip, Make::write_only_file, "w.xbm", "",
       {"w.xbm", "w.xbm"}},
      {"out.dat that may be written but not read", kBitrows, Make::write_only_file, "out.dat", "",
       {"out.dat"}},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = case_dir();
    fs::permissions(dir, fs::perms::all);  // for the other user
    const fs::path file = dir / c.file;
    const std::string contents = c.program == kIconflip ? icon : list;
    if (c.make == Make::fifo) {
      ASSERT_EQ(mkfifo(file.c_str(), 0666), 0);
    } else {
      write_file(file, contents);
    }
    if (c.make == Make::symbolic_link) fs::create_symlink(c.file, dir / c.link);
    if (c.make == Make::write_only_file) {
      fs::permissions(file,
                      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
    }
    const fs::file_status before = fs::status(file);
    const Ran result = run(dir, c.program, c.args, {.as_other_user = true});
    EXPECT_EQ(result.out, kNoWay);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(fs::status(file).type(), before.type());
    EXPECT_EQ(fs::status(file).permissions(), before.permissions());
    if (c.make != Make::fifo) {
      EXPECT_EQ(read_file(file), contents);
    }
  }
}

TEST_F(EndToEnd, OutputsThatAreOtherFilesAreWrittenAsBefore) {
  write_file(dir_ / "in.xbm", header_then("{0x01};"));
  write_file(dir_ / "in.txt", "1,");
  write_file(dir_ / "target.txt", "old contents, longer than the new");
  fs::create_symlink("target.txt", dir_ / "link.txt");
  const Ran flipped = iconflip({"in.xbm", "link.txt"});
  EXPECT_EQ(flipped.status, 0);
  EXPECT_EQ(read_file(dir_ / "target.txt"), "0x80,");

  write_file(dir_ / "target.dat", "old contents, longer than the new");
  fs::create_symlink("target.dat", dir_ / "out.dat");
  const Ran rows = bitrows({"in.txt"});
  EXPECT_EQ(rows.status, 0);
  EXPECT_EQ(read_file(dir_ / "target.dat"), "0000000000000001");

  // A device is written, never emptied.
  const Ran to_null = iconflip({"in.xbm", "/dev/null"});
  EXPECT_EQ(to_null.out, "");
  EXPECT_EQ(to_null.status, 0);
  fs::remove(dir_ / "out.dat");
  fs::create_symlink("/dev/null", dir_ / "out.dat");
  const Ran rows_to_null = bitrows({"in.txt"});
  EXPECT_EQ(rows_to_null.out, "");
  EXPECT_EQ(rows_to_null.status, 0);
}

// As the shell and awk take them, names of open descriptors are the
// descriptors as they stand, by whatever spelling or link the name leads
// to them: `iconflip in.xbm /dev//stdout >> log.txt` appends the byte list
// to the log.
TEST_F(EndToEnd, EverySpellingOfADescriptorIsWrittenAsItStands) {
  write_file(dir_ / "in.xbm", header_then("{0x01,0x02};"));
  write_file(dir_ / "in.txt", "1,2,");
  const std::string byte_list = "0x80,0x40,";
  const std::string rows = "00000000000000010000000000000010";
  const struct {
    std::string name;
    std::string program;
    std::string output;     // for bitrows: what out.dat links to
    std::optional<int> fd;  // the descriptor that appends to log.txt, standard output if none
  } cases[] = {
      {"/dev/stdout", kIconflip, "/dev/stdout", {}},
      {"/dev/fd/1", kIconflip, "/dev/fd/1", {}},
      {"/proc/self/fd/1", kIconflip, "/proc/self/fd/1", {}},
      {"a doubled slash", kIconflip, "/dev//stdout", {}},
      {"a dot", kIconflip, "/dev/./stdout", {}},
      {"a dot-dot", kIconflip, "/dev/../dev/stdout", {}},
      {"a doubled slash before the number", kIconflip, "/proc/self/fd//1", {}},
      {"the thread's descriptors", kIconflip, "/proc/thread-self/fd/1", {}},
      {"a link to /dev/stdout", kIconflip, "link-to-stdout", {}},
      {"a link to that link", kIconflip, "link-to-link", {}},
      {"/dev/stderr", kIconflip, "/dev/stderr", 2},
      {"one digit, the highest", kIconflip, "/dev/fd/9", 9},
      {"two digits", kIconflip, "/dev/fd/12", 12},
      {"two digits, by /proc", kIconflip, "/proc/self/fd/10", 10},
      {"out.dat a link to /dev/stdout", kBitrows, "/dev/stdout", {}},
      {"out.dat a link to /proc/self/fd/1", kBitrows, "/proc/self/fd/1", {}},
      {"out.dat a link to /dev/fd/11", kBitrows, "/dev/fd/11", 11},
  };
  fs::create_symlink("/dev/stdout", dir_ / "link-to-stdout");
  fs::create_symlink("link-to-stdout", dir_ / "link-to-link");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir_ / "log.txt", "earlier lines\n");
    RunOptions options{.stdout_to = "log.txt"};
    if (c.fd) {
      options.stdout_to.reset();
      options.append = Redirect{*c.fd, "log.txt"};
    }
    std::vector<std::string> args = {"in.xbm", c.output};
    if (c.program == kBitrows) {
      fs::remove(dir_ / "out.dat");
      fs::create_symlink(c.output, dir_ / "out.dat");
      args = {"in.txt"};
    }
    const Ran result = run(dir_, c.program, args, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(dir_ / "log.txt"),
              "earlier lines\n" + (c.program == kIconflip ? byte_list : rows));
  }

  // Read-write, not appending: written at the descriptor's position, the
  // start, and nothing after what is written is lost; so is `0<> file`.
  write_file(dir_ / "log.txt", "0123456789abcdef");
  EXPECT_EQ(iconflip({"in.xbm", "/dev/stdout"}, {.stdout_to = "log.txt", .stdout_read_write = true})
                .status,
            0);
  EXPECT_EQ(read_file(dir_ / "log.txt"), "0x80,0x40,abcdef");
  write_file(dir_ / "log.txt", "0123456789abcdef");
  const int read_write = open((dir_ / "log.txt").c_str(), O_RDWR);
  ASSERT_GE(read_write, 0);
  EXPECT_EQ(iconflip({"in.xbm", "/dev/stdin"}, {.stdin_shared = read_write}).status, 0);
  close(read_write);
  EXPECT_EQ(read_file(dir_ / "log.txt"), "0x80,0x40,abcdef");
}

// A name of size bytes that would be /dev/fd/3 but for its leading zeros.
std::string long_fd_name(std::size_t size) { return "/dev/fd/" + std::string(size - 9, '0') + "3"; }

// Names that look like a descriptor's but lead to none are opened as the
// system opens them, which fails for these: nothing is written to standard
// output but the message, nor to descriptor 3.
TEST_F(EndToEnd, NamesThatLeadToNoDescriptorAreNotOne) {
  write_file(dir_ / "in.xbm", header_then("{0x01,0x02};"));
  for (const std::string& output : std::vector<std::string>{
           "/dev/fd/03", "/dev/fd/0000000003", "/dev/fd/", "/dev/fd/x", "/dev/fd/1/",
           "/dev/stdout/", "/dev/stdoutx/", "Xdev/stdout", "/proc/self/fd/:", "/dev/fd/99999999999",
           "/dev/fd/4294967299", "/dev/fd/:", "/proc/self/fdinfo/3", long_fd_name(4096),
           long_fd_name(4200)}) {
    SCOPED_TRACE(output.substr(0, 40));
    write_file(dir_ / "log.txt", "earlier lines\n");
    const Ran result =
        iconflip({"in.xbm", output}, {.stdout_to = "log.txt", .append = Redirect{3, "three.txt"}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(dir_ / "log.txt"), "earlier lines\nNo way!");
    EXPECT_EQ(read_file(dir_ / "three.txt"), "");
  }

  // An input named for a descriptor that is not open is no file at all: the
  // output is emptied, as for a missing input.
  write_file(dir_ / "out.txt", "old contents");
  const Ran missing = iconflip({"/dev/fd/7", "out.txt"});
  EXPECT_EQ(missing.out, kNoWay);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(read_file(dir_ / "out.txt"), "");
}

// `{ bitrows /dev/stdin; cat; } < file`: a shared input is read from where
// its descriptor stands and left just past the last byte the run took, so
// that the next reader starts there.
TEST_F(EndToEnd, ASharedInputIsLeftJustPastTheData) {
  const std::string before = "skipped by an earlier reader\n";
  const struct {
    std::string program;
    std::string input;  // how the program names its input
    std::string data;
    std::string rest;
    std::string written;
  } cases[] = {
      {kBitrows, "/dev/stdin", "0x01,0x02,\n ", "zz and what follows\n",
       "00000000000000010000000000000010"},
      {kBitrows, "/dev/fd/0", "0x01,\n", "z\n", "0000000000000001"},
      {kBitrows, "/dev/stdin", "0x01,0x02,\n", "z", "00000000000000010000000000000010"},
      {kBitrows, "/proc/self/fd/0", repeated("0x01,0x02,0x03,0x04,0x05,0x06,\n", 5000),
       "the rest\n", ""},
      {kIconflip, "/dev/stdin", header_then("{0x01,0x02}"), ";\nthe rest\n", "0x80,0x40,"},
      {kIconflip, "/dev/stdin", "#define w 47\n#define h 48", "\n{0x01};\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input + " " + c.data.substr(0, 20));
    const fs::path dir = case_dir();
    write_file(dir / "input", before + c.data + c.rest);
    const int shared = open((dir / "input").c_str(), O_RDONLY);
    ASSERT_GE(shared, 0);
    ASSERT_EQ(read(shared, std::vector<char>(before.size()).data(), before.size()),
              static_cast<ssize_t>(before.size()));
    std::vector<std::string> args = {c.input};
    if (c.program == kIconflip) args.push_back("out.dat");
    run(dir, c.program, args, {.stdin_shared = shared});
    std::string rest(c.rest.size() + 1, '\0');
    rest.resize(static_cast<std::size_t>(read(shared, rest.data(), rest.size())));
    close(shared);
    EXPECT_EQ(rest, c.rest);
    if (!c.written.empty()) {
      EXPECT_EQ(read_file(dir / "out.dat"), c.written);
    }
  }
}

// A terminal or a socket is no file of the run: its messages reach it even
// when it is the input as well, and it may be both the input and the
// output, as for a program that inetd or socat serves.
TEST_F(EndToEnd, ATerminalOrSocketAsInputAndOutputGetsEveryMessage) {
  const std::string icon = header_then("{0x01,0x02};\n");
  const struct {
    std::string_view name;
    Stream stream;
    int status;
    std::string program;
    std::vector<std::string> args;  // STREAM: the terminal's own name, such as /dev/pts/3
    std::string typed;              // on a terminal, Ctrl-D ends a line without a line end
    std::string shown;
  } cases[] = {
      // clang-format off
      {"a number too wide", Stream::terminal, 1, kBitrows, {"/dev/stdin"}, "123456789 \x04",
       "Sorry, this is not a 32-bit number\n"},
      {"an icon 47 wide", Stream::terminal, 1, kIconflip, {"/dev/stdin", "out.txt"},
       "#define w 47\n#define h 48\n", "Sorry, this is not a 48x48 XBM\n"},
      {"no such file", Stream::terminal, 1, kIconflip, {"missing.xbm", "/dev/stdout"}, "",
       "No way!"},
      {"converted onto the terminal", Stream::terminal, 0, kIconflip,
       {"/dev/stdin", "/dev/stdout"}, icon, "0x80,0x40,"},
      {"one descriptor both ways", Stream::terminal, 0, kIconflip, {"/dev/stdin", "/dev/fd/0"},
       icon, "0x80,0x40,"},
      {"the terminal by its name", Stream::terminal, 0, kIconflip, {"STREAM", "STREAM"}, icon,
       "0x80,0x40,"},
      {"a number too wide, by socket", Stream::socket, 1, kBitrows, {"/dev/stdin"}, "123456789 ",
       "Sorry, this is not a 32-bit number\n"},
      {"converted onto the socket", Stream::socket, 0, kIconflip, {"/dev/stdin", "/dev/stdout"},
       icon, "0x80,0x40,"},
      // The run holds no descriptor 3 of its own while it opens its
      // output: the name leads nowhere.
      {"a descriptor closed at the start as the output", Stream::socket, 1, kIconflip,
       {"/dev/stdin", "/dev/fd/3"}, icon, "No way!"},
      {"the same by /proc", Stream::socket, 1, kIconflip, {"/dev/stdin", "/proc/self/fd/3"},
       icon, "No way!"},
      {"the same on a terminal", Stream::terminal, 1, kIconflip, {"/dev/stdin", "/dev/fd/3"},
       icon, "No way!"},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [program_end, test_end] = open_stream(c.stream);
    ASSERT_EQ(write(test_end, c.typed.data(), c.typed.size()),
              static_cast<ssize_t>(c.typed.size()));
    if (c.stream == Stream::socket) shutdown(test_end, SHUT_WR);
    std::vector<std::string> args = c.args;
    for (std::string& arg : args) {
      if (arg == "STREAM") arg = ptsname(test_end);
    }
    const Ran result =
        run(case_dir(), c.program, args, {.stdin_shared = program_end, .stdout_is_stdin = true});
    // A socket's reader sees its end once the program's end is closed.
    if (c.stream == Stream::socket) close(program_end);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(read_ready(test_end), c.shown);
    if (c.stream == Stream::terminal) close(program_end);
    close(test_end);
  }
}

// Whatever descriptor a name stands for, and whichever descriptor the
// input then gets, an output that leads to the input is refused and the
// input kept as it was; and no message is written into it.
TEST_F(EndToEnd, DescriptorNamesThatLeadToTheInputAreRefused) {
  const std::string icon = header_then("{0x01,0x02};");
  const std::string list = "1,2,3,\n";
  const struct {
    std::string_view name;
    std::string program;
    std::string file;          // the input
    std::string out_dat_link;  // for bitrows: what out.dat links to
    std::vector<std::string> args;
    RunOptions options;
  } cases[] = {
      {"standard output is the input, read and written",
       kIconflip,
       "s.xbm",
       "",
       {"s.xbm", "/dev/stdout"},
       {.stdout_to = "s.xbm", .stdout_read_write = true}},
      {"standard output appends to the input",
       kIconflip,
       "s.xbm",
       "",
       {"s.xbm", "/dev/stdout"},
       {.stdout_to = "s.xbm"}},
      {"input and output both standard input",
       kIconflip,
       "s.xbm",
       "",
       {"/dev/stdin", "/dev/fd/0"},
       {.stdin_from = "s.xbm"}},
      // Without a descriptor 3 the input opens as 3, even with standard
      // input closed: the name then leads to it.
      {"/dev/fd/3, not open at the start", kIconflip, "in.xbm", "", {"in.xbm", "/dev/fd/3"}, {}},
      {"/dev/fd/3, standard input closed",
       kIconflip,
       "in.xbm",
       "",
       {"in.xbm", "/dev/fd/3"},
       {.stdin_closed = true}},
      {"out.dat a link to /dev/fd/3", kBitrows, "in.txt", "/dev/fd/3", {"in.txt"}, {}},
      {"out.dat a link to /proc/self/fd/3", kBitrows, "in.txt", "/proc/self/fd/3", {"in.txt"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = case_dir();
    const std::string& contents = c.program == kIconflip ? icon : list;
    write_file(dir / c.file, contents);
    if (!c.out_dat_link.empty()) fs::create_symlink(c.out_dat_link, dir / "out.dat");
    const Ran result = run(dir, c.program, c.args, c.options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, c.options.stdout_to ? "" : kNoWay);
    EXPECT_EQ(read_file(dir / c.file), contents);
  }
}

// An input that may be there but cannot be looked up may be the output
// under another name: nothing is emptied. One that is known not to be
// there still leaves an empty output.
TEST_F(EndToEnd, AnInputThatCannotBeLookedUpKeepsTheOutput) {
  if (const auto why = no_other_user()) GTEST_SKIP() << *why;
  const std::string icon = header_then("{0x01};");
  const std::string list = "1,2,3,\n";
  fs::create_directory(dir_ / "locked");
  fs::create_directory(dir_ / "open");
  fs::permissions(dir_, fs::perms::all);
  fs::permissions(dir_ / "open", fs::perms::all);
  fs::permissions(dir_ / "locked", fs::perms::owner_all);  // not for the other user
  write_file(dir_ / "locked/a.xbm", icon);
  write_file(dir_ / "locked/a.txt", list);
  for (const char* file : {"locked/a.xbm", "locked/a.txt"})
    fs::permissions(dir_ / file, fs::perms(0666));
  fs::create_hard_link(dir_ / "locked/a.xbm", dir_ / "open/a-link.xbm");
  fs::create_hard_link(dir_ / "locked/a.txt", dir_ / "open/out.dat");

  // Standard output, a file, may be that input too: no message.
  const Ran flipped =
      run(dir_, kIconflip, {"locked/a.xbm", "open/a-link.xbm"}, {.as_other_user = true});
  EXPECT_EQ(flipped.out, "");
  EXPECT_EQ(flipped.status, 1);
  EXPECT_EQ(read_file(dir_ / "locked/a.xbm"), icon);
  const Ran rows = run(dir_ / "open", kBitrows, {"../locked/a.txt"}, {.as_other_user = true});
  EXPECT_EQ(rows.out, "");
  EXPECT_EQ(rows.status, 1);
  EXPECT_EQ(read_file(dir_ / "locked/a.txt"), list);

  // In a directory that is there, but holds no such file.
  write_file(dir_ / "open/out.txt", "old contents");
  const Ran missing = run(dir_, kIconflip, {"open/missing.xbm", "open/out.txt"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(read_file(dir_ / "open/out.txt"), "");
}

// Whatever name leads to the file of a descriptor the process was given,
// the file is written through that descriptor and never emptied:
// `iconflip in.xbm log.txt >> log.txt` appends to the log. A given
// descriptor that cannot be written keeps its file.
TEST_F(EndToEnd, ANameThatLeadsToAGivenDescriptorsFileIsThatDescriptor) {
  const FileCase cases[] = {
      // clang-format off
      {"standard output's file by its name", kIconflip, {"in.xbm", "log.txt"}, kToLog, 0,
       {{"log.txt", "earlier\n" + kByteList}, {"f3", ""}}},
      {"a hard link to it", kIconflip, {"in.xbm", "hard.txt"}, kToLog, 0,
       {{"log.txt", "earlier\n" + kByteList}}},
      {"out.dat a hard link to it", kBitrows, {"in.txt"}, kToLog, 0,
       {{"log.txt", "earlier\n" + kRows}}},
      {"the file descriptor 3 appends to", kIconflip, {"in.xbm", "f3"}, kToLog, 0,
       {{"f3", kByteList}, {"log.txt", "earlier\n"}}},
      {"the file standard input reads", kIconflip, {"in.xbm", "log.txt"}, {.stdin_from = "log.txt"},
       1, {{"log.txt", "earlier\n"}}},
      // A process's own directories lead to no descriptor: the input is
      // read by its name.
      {"the input through /proc/self/cwd, appended to by 3", kIconflip,
       {"/proc/self/cwd/in.xbm", "out.txt"}, {.append = Redirect{3, "in.xbm"}}, 0,
       {{"out.txt", kByteList}}},
      {"a link to the input through /proc/self/cwd", kIconflip, {"cwd-link", "out.txt"},
       {.append = Redirect{3, "in.xbm"}}, 0, {{"out.txt", kByteList}}},
      // Refused before anything is written, even where nothing would be.
      {"/dev/stdin, which cannot be written", kIconflip, {"empty.xbm", "/dev/stdin"},
       {.stdin_from = "log.txt"}, 1, {{"log.txt", "earlier\n"}}},
      // A descriptor's name stands for the descriptor, a device's too.
      {"/dev/stdin, which only reads the null device", kIconflip, {"in.xbm", "/dev/stdin"},
       {.stdin_from = "/dev/null"}, 1, {}},
      // Left open for the message that follows.
      {"/dev/stdout, then a message", kIconflip, {"small.xbm", "/dev/stdout"}, {}, 1, {},
       kNot48x48},
      // clang-format on
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = case_dir();
    write_case_files(dir);
    fs::create_hard_link(dir / "log.txt", dir / "hard.txt");
    fs::create_hard_link(dir / "log.txt", dir / "out.dat");
    write_file(dir / "empty.xbm", header_then("{};"));
    write_file(dir / "small.xbm", "#define w 47\n#define h 48\n{1};");
    fs::create_symlink("/proc/self/cwd/in.xbm", dir / "cwd-link");
    const Ran result = run(dir, c.program, c.args, c.options);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out ? *c.out : c.status == 0 || c.options.stdout_to ? "" : kNoWay);
    expect_files(dir, c);
  }
}

// The system resolves each name, one component at a time and counting
// every link on the way: no joined string has to fit PATH_MAX, and a
// chain that the system refuses (40 links in all, with the /dev/fd and
// /proc/self links of a descriptor's name) is refused, as is a loop.
TEST_F(EndToEnd, NamesAreResolvedAsTheSystemResolvesThem) {
  const std::string dir_4090 = repeated("./", 2045);  // a directory name of 4,090 bytes
  const FileCase cases[] = {
      // clang-format off
      {"a link of 4,094 bytes", kIconflip, {"to-in-4094", "out.txt"}, {}, 0,
       {{"out.txt", kByteList}}},
      {"a link of 4,093 bytes", kIconflip, {"to-in-4093", "out.txt"}, {}, 0,
       {{"out.txt", kByteList}}},
      {"a link of 4,094 bytes as the output", kIconflip, {"in.xbm", "to-out-4094"}, {}, 0,
       {{"out.txt", kByteList}}},
      {"a short link under a 4,090-byte directory name", kIconflip,
       {dir_4090 + "i", dir_4090 + "o"}, {}, 0, {{"out.txt", kByteList}}},
      {"links through several directories", kIconflip, {"a/b/to-in", "a/to-out"}, {}, 0,
       {{"out.txt", kByteList}}},
      {"40 links to a file", kIconflip, {"in.xbm", "chain-40"}, {}, 0, {{"out.txt", kByteList}}},
      {"41 links to a file", kIconflip, {"in.xbm", "chain-41"}, kToLog, 1,
       {{"out.txt", "old contents"}, {"log.txt", "earlier\nNo way!"}}},
      {"37 links to /dev/fd/3", kIconflip, {"in.xbm", "fd-37"}, kToLog, 0,
       {{"f3", kByteList}, {"log.txt", "earlier\n"}}},
      {"38 links to /dev/fd/3", kIconflip, {"in.xbm", "fd-38"}, kToLog, 1,
       {{"f3", ""}, {"log.txt", "earlier\nNo way!"}}},
      {"40 links to /dev/fd/3", kIconflip, {"in.xbm", "fd-40"}, kToLog, 1,
       {{"f3", ""}, {"log.txt", "earlier\nNo way!"}}},
      {"41 links to /dev/fd/3", kIconflip, {"in.xbm", "fd-41"}, kToLog, 1,
       {{"f3", ""}, {"log.txt", "earlier\nNo way!"}}},
      {"38 links to /dev/stdout", kIconflip, {"in.xbm", "stdout-38"}, kToLog, 1,
       {{"log.txt", "earlier\nNo way!"}}},
      {"out.dat, 38 links to /dev/stdout", kBitrows, {"in.txt"}, kToLog, 1,
       {{"log.txt", "earlier\nNo way!"}}},
      {"38 links to /dev/stdin as the input", kIconflip, {"stdin-38", "out.txt"},
       {.stdin_from = "in.xbm"}, 1, {{"out.txt", ""}}},
      // A component longer than any name leads nowhere, as a missing name does.
      {"an input with a 300-byte component", kIconflip, {std::string(300, 'x'), "out.txt"}, kToLog,
       1, {{"out.txt", ""}, {"log.txt", "earlier\nNo way!"}}},
      {"a list with a 300-byte component", kBitrows, {std::string(300, 'x')}, kToLog, 1,
       {{"log.txt", "earlier\nNo way!"}}},
      // A loop leads nowhere, as a missing name does: the output is emptied.
      {"an input that is a loop of two links", kIconflip, {"loop-a", "out.txt"}, kToLog, 1,
       {{"out.txt", ""}, {"log.txt", "earlier\nNo way!"}}},
      {"an output that is a loop", kIconflip, {"in.xbm", "loop-a"}, kToLog, 1,
       {{"log.txt", "earlier\nNo way!"}}},
      // clang-format on
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = case_dir();
    write_case_files(dir);
    fs::create_symlink(repeated("./", 2044) + "in.xbm", dir / "to-in-4094");
    fs::create_symlink(repeated("./", 2043) + "/in.xbm", dir / "to-in-4093");
    fs::create_symlink(repeated("./", 2043) + "/out.txt", dir / "to-out-4094");
    fs::create_symlink("in.xbm", dir / "i");
    fs::create_symlink("out.txt", dir / "o");
    fs::create_directories(dir / "a/b");
    fs::create_directory(dir / "c");
    fs::create_symlink("../../c/../in.xbm", dir / "a/b/to-in");
    fs::create_symlink(dir / "a/b/../../out.txt", dir / "a/to-out");
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    for (const auto& [first, count, target] : {std::tuple{"chain-40", 40, "out.txt"},
                                               {"chain-41", 41, "out.txt"},
                                               {"fd-37", 37, "/dev/fd/3"},
                                               {"fd-38", 38, "/dev/fd/3"},
                                               {"fd-40", 40, "/dev/fd/3"},
                                               {"fd-41", 41, "/dev/fd/3"},
                                               {"stdout-38", 38, "/dev/stdout"},
                                               {"stdin-38", 38, "/dev/stdin"}}) {
      make_link_chain(dir, first, count, target);
    }
    if (c.program == kBitrows) make_link_chain(dir, "out.dat", 38, "/dev/stdout");
    const Ran result = run(dir, c.program, c.args, c.options);
    EXPECT_EQ(result.status, c.status);
    expect_files(dir, c);
  }
}

// Two descriptors on one file are two descriptors: a name through the
// link of one of them (/proc/self/fd/4, or a chain of links to it) stands
// for that one, whatever the other does. As the input it is read from
// where it stands; as the output it is written in its mode, and refused
// where it cannot be written.
TEST_F(EndToEnd, ANameThroughADescriptorsLinkIsThatDescriptorNotAnotherOnItsFile) {
  // Descriptor 3 reads late.xbm from its start, 4 from past its first line.
  const std::string reading = "exec 3<late.xbm 4<late.xbm && read -r skipped <&4";
  const std::string reading_list = "exec 3<late.txt 4<late.txt && read -r skipped <&4";
  const std::string appending = "exec 3<>log.txt 4>>log.txt";  // 3 at the start of the log
  const std::string read_only = "exec 3<log.txt 4>>log.txt";
  const std::string refused = "earlier\n";
  const struct {
    std::string setup;    // shell commands before the run
    std::string out_dat;  // for bitrows: what out.dat links to
    FileCase run;
  } cases[] = {
      // clang-format off
      {reading, "", {"the input by /proc/self/fd/4", kIconflip,
       {"/proc/self/fd/4", "out.txt"}, {}, 0, {{"out.txt", kByteList}}}},
      {reading, "", {"the input by a chain of links to it", kIconflip, {"to-4", "out.txt"},
       {}, 0, {{"out.txt", kByteList}}}},
      {reading_list, "", {"a list by /proc/self/fd/4", kBitrows, {"/proc/self/fd/4"}, {},
       0, {{"out.dat", kRows}}}},
      {appending, "", {"the output by /proc/self/fd/4", kIconflip,
       {"in.xbm", "/proc/self/fd/4"}, {}, 0, {{"log.txt", "earlier\n" + kByteList}}}},
      {appending, "", {"the output by a chain of links to it", kIconflip, {"in.xbm", "to-4"},
       {}, 0, {{"log.txt", "earlier\n" + kByteList}}}},
      {appending, "/proc/self/fd/4", {"out.dat a link to /proc/self/fd/4", kBitrows,
       {"in.txt"}, {}, 0, {{"log.txt", "earlier\n" + kRows}}}},
      {appending, "", {"the output by /proc/thread-self/fd/4", kIconflip,
       {"in.xbm", "/proc/thread-self/fd/4"}, {}, 0, {{"log.txt", "earlier\n" + kByteList}}}},
      {appending, "", {"the output by /proc/thread-self/fd/3, at the log's start", kIconflip,
       {"in.xbm", "/proc/thread-self/fd/3"}, {}, 0, {{"log.txt", kByteList}}}},
      {appending, "", {"the output by its own name: through the one that appends", kIconflip,
       {"in.xbm", "log.txt"}, {}, 0, {{"log.txt", "earlier\n" + kByteList}}}},
      {read_only, "", {"the output by /proc/self/fd/3, which only reads", kIconflip,
       {"in.xbm", "/proc/self/fd/3"}, {}, 1, {{"log.txt", refused}}}},
      {read_only, "", {"the same by a chain of links", kIconflip, {"in.xbm", "to-3"}, {}, 1,
       {{"log.txt", refused}}}},
      {read_only, "to-3", {"out.dat a chain of links to it", kBitrows, {"in.txt"}, {}, 1,
       {{"log.txt", refused}}}},
      // clang-format on
  };
  for (const auto& [setup, out_dat, c] : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = case_dir();
    write_case_files(dir);
    write_file(dir / "late.xbm", "skipped\n" + kIcon);
    write_file(dir / "late.txt", "skipped\n" + kList);
    make_link_chain(dir, "to-4", 3, "/proc/self/fd/4");
    make_link_chain(dir, "to-3", 3, "/proc/self/fd/3");
    if (!out_dat.empty()) fs::create_symlink(out_dat, dir / "out.dat");
    const Ran result = run_from_shell(dir, setup, c.program, c.args, c.options);
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_EQ(result.out, c.status == 0 ? "" : kNoWay);
    expect_files(dir, c);
  }
}

// A chain of links that the system refuses as a whole leads nowhere, even
// where its directory part and its last component, each resolved apart,
// would stay within the system's limit: 31 links to the directory, and 31
// more to /proc/self/fd/3, are too many in one name.
TEST_F(EndToEnd, AChainOfLinksThatTheSystemRefusesLeadsNowhereEvenToADescriptor) {
  const RunOptions reads_icon{.append = Redirect{3, "in.xbm", true}};
  const RunOptions reads_list{.append = Redirect{3, "in.txt", true}};
  const FileCase cases[] = {
      // clang-format off
      {"the input", kIconflip, {"far/to-3", "out.txt"}, reads_icon, 1, {{"out.txt", ""}}},
      {"a list", kBitrows, {"far/to-3"}, reads_list, 1, {{"out.dat", ""}}},
      {"the output", kIconflip, {"in.xbm", "far/to-3"}, {.append = Redirect{3, "f3"}}, 1,
       {{"f3", ""}, {"out.txt", "old contents"}}},
      // Shorter chains, which the system follows, lead to the descriptor.
      {"the input by shorter chains", kIconflip, {"near/short-3", "out.txt"}, reads_icon, 0,
       {{"out.txt", kByteList}}},
      {"the output by shorter chains", kIconflip, {"in.xbm", "near/short-3"},
       {.append = Redirect{3, "f3"}}, 0, {{"f3", kByteList}}},
      // clang-format on
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = case_dir();
    write_case_files(dir);
    make_link_chain(dir, "far", 31, ".");
    make_link_chain(dir, "to-3", 31, "/proc/self/fd/3");
    make_link_chain(dir, "near", 10, ".");
    make_link_chain(dir, "short-3", 10, "/proc/self/fd/3");
    const Ran result = run(dir, c.program, c.args, c.options);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.status == 0 ? "" : kNoWay);
    expect_files(dir, c);
  }
}

// Where /proc is there, the names that the shell takes for descriptors
// are judged by what they lead to, as any other name is: on a /dev of
// its own (here a tmpfs), /dev/fd/3, /dev/stdout and /dev/stdin may be
// regular files, which are written and read as such.
TEST_F(EndToEnd, TheNamesOfDescriptorsAreTheFilesTheyLeadTo) {
  if (const std::optional<std::string> reason = no_mount_namespace(dir_)) GTEST_SKIP() << *reason;
  const std::string setup =
      "mount -t tmpfs none /dev && mkdir /dev/fd && echo file > /dev/fd/3 && "
      "echo file > /dev/stdout && cp in.xbm /dev/stdin && cp in.txt /dev/fd/0";
  const RunOptions from_log{.stdin_from = "log.txt"};
  const FileCase cases[] = {
      // clang-format off
      {"/dev/fd/3", kIconflip, {"in.xbm", "/dev/fd/3"}, kToLog, 0,
       {{"f3", ""}, {"log.txt", "earlier\n"}}},
      {"/dev/stdout", kIconflip, {"in.xbm", "/dev/stdout"}, kToLog, 0,
       {{"log.txt", "earlier\n"}}},
      {"/dev/stdin", kIconflip, {"/dev/stdin", "out.txt"}, from_log, 0, {{"out.txt", kByteList}}},
      {"/dev/fd/0, a list", kBitrows, {"/dev/fd/0"}, from_log, 0, {{"out.dat", kRows}}},
      // clang-format on
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = case_dir();
    write_case_files(dir);
    const Ran result = run_in_namespace(dir, setup, c.program, c.args, c.options);
    EXPECT_EQ(result.status, c.status) << result.err;
    expect_files(dir, c);
  }
}

// Containers and chroots mount /proc in other places: another mount of it
// leads to the same descriptors.
TEST_F(EndToEnd, AnotherMountOfProcLeadsToTheSameDescriptors) {
  if (const std::optional<std::string> reason = no_mount_namespace(dir_)) GTEST_SKIP() << *reason;
  const FileCase cases[] = {
      // clang-format off
      {"its self/fd/1", kIconflip, {"in.xbm", "p/self/fd/1"}, kToLog, 0,
       {{"log.txt", "earlier\n" + kByteList}}},
      {"its thread-self/fd/3", kIconflip, {"in.xbm", "p/thread-self/fd/3"}, kToLog, 0,
       {{"f3", kByteList}, {"log.txt", "earlier\n"}}},
      {"out.dat a link to its self/fd/1", kBitrows, {"in.txt"}, kToLog, 0,
       {{"log.txt", "earlier\n" + kRows}}},
      // clang-format on
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = case_dir();
    write_case_files(dir);
    fs::create_symlink("p/self/fd/1", dir / "out.dat");
    const Ran result =
        run_in_namespace(dir, "mkdir -p p && mount -t proc proc p", c.program, c.args, c.options);
    EXPECT_EQ(result.status, c.status) << result.err;
    expect_files(dir, c);
  }
}

// Where there is no /proc (here an empty one, and an empty /dev), the
// names that the shell takes for descriptors still are, as written; every
// other spelling is an ordinary name.
TEST_F(EndToEnd, WithoutProcOnlyTheLiteralNamesAreDescriptors) {
  if (kAddressSanitizer) GTEST_SKIP() << "LeakSanitizer needs /proc";
  if (const std::optional<std::string> reason = no_mount_namespace(dir_)) GTEST_SKIP() << *reason;
  const std::string refused = "earlier\nNo way!";
  const RunOptions from_stdin{.stdin_from = "in.xbm"};
  const FileCase cases[] = {
      // clang-format off
      {"/dev/stdout", kIconflip, {"in.xbm", "/dev/stdout"}, kToLog, 0,
       {{"log.txt", "earlier\n" + kByteList}}},
      {"/dev/stderr", kIconflip, {"in.xbm", "/dev/stderr"}, {.append = Redirect{2, "log.txt"}}, 0,
       {{"log.txt", "earlier\n" + kByteList}}},
      {"/dev/fd/3", kIconflip, {"in.xbm", "/dev/fd/3"}, kToLog, 0,
       {{"f3", kByteList}, {"log.txt", "earlier\n"}}},
      {"/dev/stdin", kIconflip, {"/dev/stdin", "out.txt"}, from_stdin, 0, {{"out.txt", kByteList}}},
      {"/dev/fd/0", kIconflip, {"/dev/fd/0", "out.txt"}, from_stdin, 0, {{"out.txt", kByteList}}},
      {"standard output's file by its name", kIconflip, {"in.xbm", "log.txt"}, kToLog, 0,
       {{"log.txt", "earlier\n" + kByteList}}},
      {"/dev/stdi", kIconflip, {"/dev/stdi", "out.txt"}, from_stdin, 1, {{"out.txt", ""}}},
      {"/dev/stdou", kIconflip, {"in.xbm", "/dev/stdou"}, kToLog, 0,
       {{"log.txt", "earlier\n"}, {"f3", ""}}},
      {"/dev/fd3", kIconflip, {"in.xbm", "/dev/fd3"}, kToLog, 0, {{"f3", ""}}},
      {"0dev/stdout", kIconflip, {"in.xbm", "0dev/stdout"}, kToLog, 0,
       {{"0dev/stdout", kByteList}, {"log.txt", "earlier\n"}}},
      {"a file named 3", kIconflip, {"in.xbm", "3"}, kToLog, 0, {{"3", kByteList}, {"f3", ""}}},
      {"/dev/f/3", kIconflip, {"in.xbm", "/dev/f/3"}, kToLog, 1,
       {{"f3", ""}, {"log.txt", refused}}},
      {"/proc/self/f/3", kIconflip, {"in.xbm", "/proc/self/f/3"}, kToLog, 1,
       {{"f3", ""}, {"log.txt", refused}}},
      {"/proc/self/fd/3", kIconflip, {"in.xbm", "/proc/self/fd/3"}, kToLog, 1,
       {{"f3", ""}, {"log.txt", refused}}},
      {"/proc/self/fdinfo/3", kIconflip, {"in.xbm", "/proc/self/fdinfo/3"}, kToLog, 1,
       {{"f3", ""}, {"log.txt", refused}}},
      {"/dev/fd/4294967299", kIconflip, {"in.xbm", "/dev/fd/4294967299"}, kToLog, 1,
       {{"f3", ""}, {"log.txt", refused}}},
      {"/dev/fd/03", kIconflip, {"in.xbm", "/dev/fd/03"}, kToLog, 1,
       {{"f3", ""}, {"log.txt", refused}}},
      {"/dev/fd/2147483647", kIconflip, {"in.xbm", "/dev/fd/2147483647"}, kToLog, 1,
       {{"f3", ""}, {"log.txt", refused}}},
      {"/dev/fd/12345678901", kIconflip, {"in.xbm", "/dev/fd/12345678901"}, kToLog, 1,
       {{"f3", ""}, {"log.txt", refused}}},
      {"/dev/fd/2147483647 as the input", kIconflip, {"/dev/fd/2147483647", "out.txt"}, kToLog,
       1, {{"out.txt", ""}, {"log.txt", refused}}},
      {"/dev/fd/", kIconflip, {"in.xbm", "/dev/fd/"}, kToLog, 1, {{"log.txt", refused}}},
      {"/dev/fd/x", kIconflip, {"in.xbm", "/dev/fd/x"}, kToLog, 1, {{"log.txt", refused}}},
      {"/dev/fd/:", kIconflip, {"in.xbm", "/dev/fd/:"}, kToLog, 1, {{"log.txt", refused}}},
      {"/dev/fd/1/", kIconflip, {"in.xbm", "/dev/fd/1/"}, kToLog, 1, {{"log.txt", refused}}},
      {"4,096 bytes", kIconflip, {"in.xbm", long_fd_name(4096)}, kToLog, 1,
       {{"f3", ""}, {"log.txt", refused}}},
      {"4,200 bytes", kIconflip, {"in.xbm", long_fd_name(4200)}, kToLog, 1,
       {{"f3", ""}, {"log.txt", refused}}},
      // clang-format on
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = case_dir();
    write_case_files(dir);
    fs::create_directory(dir / "0dev");
    const Ran result = run_in_namespace(
        dir, "mount -t tmpfs none /proc && mount -t tmpfs none /dev", c.program, c.args, c.options);
    EXPECT_EQ(result.status, c.status) << result.err;
    expect_files(dir, c);
  }
}

// Where the system's listing of the descriptors cannot be had (too many
// open to open it, no /proc, another file system there), every descriptor
// that may be open is looked at, even above a limit lowered after the
// parent opened it: `(exec 7>>log.txt; ulimit -n 5; iconflip in.xbm
// log.txt)` appends to the log, and one that only reads is kept.
TEST_F(EndToEnd, DescriptorsThatCannotBeListedAreLookedForOneByOne) {
  if (kAddressSanitizer) GTEST_SKIP() << "LeakSanitizer needs /proc";
  const std::optional<std::string> no_namespace = no_mount_namespace(dir_);
  const RunOptions low{.limit = Limit{RLIMIT_NOFILE, 5}, .append = Redirect{7, "log.txt"}};
  const RunOptions low_reading{.limit = Limit{RLIMIT_NOFILE, 5},
                               .append = Redirect{500, "log.txt", true}};
  const RunOptions high_reading{.limit = Limit{RLIMIT_NOFILE, 100},
                                .append = Redirect{500, "log.txt", true}};
  const RunOptions high_appending{.limit = Limit{RLIMIT_NOFILE, 100},
                                  .append = Redirect{500, "log.txt"}};
  const std::string no_proc = "mount -t tmpfs none /proc";
  const std::string other_proc = "mount -t tmpfs none /proc && mkdir -p /proc/self/fd";
  const struct {
    std::string setup;  // shell commands for a mount namespace, if any
    FileCase run;
  } cases[] = {
      // clang-format off
      {"", {"7 appends, a limit of 5", kIconflip, {"in.xbm", "log.txt"}, low, 0,
            {{"log.txt", "earlier\n" + kByteList}}}},
      {"", {"out.dat, 7 appends, a limit of 5", kBitrows, {"in.txt"}, low, 0,
            {{"log.txt", "earlier\n" + kRows}}}},
      {"", {"500 reads, a limit of 5", kIconflip, {"in.xbm", "log.txt"}, low_reading, 1,
            {{"log.txt", "earlier\n"}}}},
      {"", {"out.dat, 500 reads, a limit of 5", kBitrows, {"in.txt"}, low_reading, 1,
            {{"log.txt", "earlier\n"}}}},
      {no_proc, {"no /proc, 500 reads", kIconflip, {"in.xbm", "log.txt"}, high_reading, 1,
                 {{"log.txt", "earlier\n"}}}},
      {no_proc, {"no /proc, out.dat, 500 appends", kBitrows, {"in.txt"}, high_appending, 0,
                 {{"log.txt", "earlier\n" + kRows}}}},
      {other_proc, {"tmpfs at /proc, standard output", kIconflip, {"in.xbm", "log.txt"}, kToLog, 0,
                    {{"log.txt", "earlier\n" + kByteList}}}},
      {other_proc, {"tmpfs at /proc, 3 appends", kIconflip, {"in.xbm", "f3"}, kToLog, 0,
                    {{"f3", kByteList}}}},
      {other_proc, {"tmpfs at /proc, out.dat", kBitrows, {"in.txt"}, kToLog, 0,
                    {{"log.txt", "earlier\n" + kRows}}}},
      {other_proc, {"tmpfs at /proc, 500 reads", kIconflip, {"in.xbm", "log.txt"}, high_reading, 1,
                    {{"log.txt", "earlier\n"}}}},
      // clang-format on
  };
  std::string skipped;
  for (const auto& [setup, c] : cases) {
    SCOPED_TRACE(c.name);
    if (!kRunPrefix.empty() && c.options.limit) {
      skipped += std::string(c.name) + ": an emulator's own descriptors would be limited too\n";
      continue;
    }
    if (!setup.empty() && no_namespace) {
      skipped += std::string(c.name) + ": " + *no_namespace + "\n";
      continue;
    }
    const fs::path dir = case_dir();
    write_case_files(dir);
    fs::create_hard_link(dir / "log.txt", dir / "out.dat");
    const Ran result = setup.empty() ? run(dir, c.program, c.args, c.options)
                                     : run_in_namespace(dir, setup, c.program, c.args, c.options);
    EXPECT_EQ(result.status, c.status) << result.err;
    expect_files(dir, c);
  }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// A name that is no descriptor's is read from its start, even when it is
// standard input's file, whose position stays where it was.
TEST_F(EndToEnd, AnInputByAnOrdinaryNameIsReadFromItsStart) {
  write_case_files(dir_);
  for (const auto& [tool, file] :
       {std::pair{Tool{kIconflip, {"in.xbm", "out.txt"}, "out.txt"}, "in.xbm"},
        std::pair{Tool{kIconflip, {"/proc/self/cwd/in.xbm", "out.txt"}, "out.txt"}, "in.xbm"},
        std::pair{
            Tool{kIconflip, {"/proc/self/root" + (dir_ / "in.xbm").string(), "out.txt"}, "out.txt"},
            "in.xbm"},
        std::pair{Tool{kBitrows, {"in.txt"}, "out.dat"}, "in.txt"},
        std::pair{Tool{kBitrows, {"/proc/self/cwd/in.txt"}, "out.dat"}, "in.txt"}}) {
    SCOPED_TRACE(tool.args[0]);
    const int shared = open((dir_ / file).c_str(), O_RDONLY);
    ASSERT_GE(shared, 0);
    ASSERT_EQ(lseek(shared, 2, SEEK_SET), 2);
    const Ran result = run(dir_, tool.program, tool.args, {.stdin_shared = shared});
    EXPECT_EQ(lseek(shared, 0, SEEK_CUR), 2);
    close(shared);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(dir_ / tool.output), tool.program == kIconflip ? kByteList : kRows);
  }
}

// As a user without the right to search its directory: the input may be
// there and be any file, standard output's among them. The output is
// kept, and no message goes into standard output's file.
TEST_F(EndToEnd, AnInputThatCannotBeIdentifiedGetsNoMessageAndKeepsTheOutput) {
  if (const auto why = no_other_user()) GTEST_SKIP() << *why;
  const struct {
    std::string_view name;
    std::string program;
    std::string input;  // as the run names it
    std::string file;   // in d, the directory it cannot search
  } cases[] = {
      {"in a directory it cannot search", kIconflip, "d/in.xbm", "in.xbm"},
      {"through a link into it", kIconflip, "to-in", "in.xbm"},
      {"a list in such a directory", kBitrows, "d/in.txt", "in.txt"},
      {"a list through a link", kBitrows, "to-list", "in.txt"},
  };
  const std::string small_icon = "#define w 32\n";
  const std::string wide_number = "0x100000000,";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = case_dir();
    fs::permissions(dir, fs::perms::all);  // for the other user
    fs::create_directory(dir / "d");
    write_file(dir / "d/in.xbm", small_icon);
    write_file(dir / "d/in.txt", wide_number);
    write_file(dir / "out.txt", "old contents");
    write_file(dir / "out.dat", "old contents");
    fs::permissions(dir / "out.txt", fs::perms(0666));
    fs::permissions(dir / "out.dat", fs::perms(0666));
    fs::create_symlink("d/in.xbm", dir / "to-in");
    fs::create_symlink("d/in.txt", dir / "to-list");
    const fs::path file = dir / "d" / c.file;
    const int input_appended = open(file.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(input_appended, 0);
    fs::permissions(dir / "d", fs::perms::none);
    std::vector<std::string> args = {c.input};
    if (c.program == kIconflip) args.emplace_back("out.txt");
    const Ran result =
        run(dir, c.program, args, {.as_other_user = true, .stdout_shared = input_appended});
    fs::permissions(dir / "d", fs::perms::all);
    close(input_appended);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(file), c.program == kIconflip ? small_icon : wide_number);
    EXPECT_EQ(read_file(dir / (c.program == kIconflip ? "out.txt" : "out.dat")), "old contents");
  }

  // Nor is an output created.
  const fs::path dir = case_dir();
  fs::permissions(dir, fs::perms::all);
  fs::create_directory(dir / "d");
  write_file(dir / "d/in.xbm", small_icon);
  fs::permissions(dir / "d", fs::perms::none);
  const Ran result = run(dir, kIconflip, {"d/in.xbm", "new.txt"}, {.as_other_user = true});
  fs::permissions(dir / "d", fs::perms::all);
  EXPECT_EQ(result.status, 1);
  EXPECT_FALSE(fs::exists(dir / "new.txt"));
}

}  // namespace
