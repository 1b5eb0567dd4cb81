// Runs iconflip and bitrows as a user would: real files in a temporary
// directory, and the exact bytes, standard output and exit status checked.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNoWay = "No way!";
constexpr std::string_view kNot48x48 = "Sorry, this is not a 48x48 XBM\n";
constexpr std::string_view kNot32Bit = "Sorry, this is not a 32-bit number\n";

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

struct Ran {
  std::string out;  // standard output
  std::string err;  // standard error
  int status;
  long max_rss_kib;  // peak resident memory
};

// A resource limit for the program, as setrlimit sets it.
struct Limit {
  int resource;
  rlim_t value;
};

std::string read_all(int fd) {
  std::string bytes;
  char chunk[4096];
  for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, got);
  return bytes;
}

// Runs program with args in dir, standard input from /dev/null, under the
// limit if one is given.
Ran run(const fs::path& dir, const std::string& program, const std::vector<std::string>& args,
        std::optional<Limit> limit = std::nullopt) {
  int pipe_ends[2];
  std::FILE* err_file = std::tmpfile();
  if (pipe(pipe_ends) != 0 || err_file == nullptr) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_ends[1], STDOUT_FILENO);
    dup2(fileno(err_file), STDERR_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    if (std::freopen("/dev/null", "r", stdin) == nullptr) _exit(127);
    // An ignored signal stays ignored across exec: the program must meet
    // the default disposition, as it does when started from a shell.
    std::signal(SIGXFSZ, SIG_DFL);
    if (chdir(dir.c_str()) != 0) _exit(127);
    if (limit) {
      const rlimit value{limit->value, limit->value};
      if (setrlimit(limit->resource, &value) != 0) _exit(127);
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(pipe_ends[1]);
  Ran result{read_all(pipe_ends[0]), "", -1, 0};
  close(pipe_ends[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  std::rewind(err_file);
  result.err = read_all(fileno(err_file));
  std::fclose(err_file);
  result.max_rss_kib = usage.ru_maxrss;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

class EndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "bitmap-tools-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  Ran iconflip(const std::vector<std::string>& args) { return run(dir_, ICONFLIP, args); }
  Ran bitrows(const std::vector<std::string>& args) { return run(dir_, BITROWS, args); }

  fs::path dir_;
};

// The picture has '#' for a black pixel and '.' for a white one.
std::vector<std::string> read_picture(const fs::path& path) {
  std::istringstream lines(read_file(path));
  std::vector<std::string> rows;
  for (std::string row; std::getline(lines, row);) rows.push_back(row);
  return rows;
}

// The byte-list line of one picture row: each group of eight pixels as a
// byte with the leftmost pixel in the most significant bit.
std::string byte_list_line(const std::string& row) {
  std::string line;
  for (std::size_t group = 0; group < row.size(); group += 8) {
    int byte = 0;
    for (std::size_t i = 0; i < 8; ++i) byte = byte << 1 | (row[group + i] == '#' ? 1 : 0);
    char item[8];
    std::snprintf(item, sizeof item, "0x%02x,", byte);
    line += item;
  }
  return line + "\n";
}

// The out.dat line of one picture row: each byte as eight '0' digits and
// then its pixels.
std::string rows_line(const std::string& row) {
  std::string line;
  for (std::size_t group = 0; group < row.size(); group += 8) {
    line += "00000000";
    for (std::size_t i = 0; i < 8; ++i) line += row[group + i] == '#' ? '1' : '0';
  }
  return line + "\n";
}

const fs::path kExamples = EXAMPLES_DIR;

TEST_F(EndToEnd, IconflipWritesEveryRowOfTheExampleTopFirst) {
  const std::vector<std::string> picture = read_picture(kExamples / "smiley.picture");
  ASSERT_EQ(picture.size(), 48U);
  std::string expected;
  for (const std::string& row : picture) {
    ASSERT_EQ(row.size(), 48U);
    expected += byte_list_line(row);
  }
  const Ran result = iconflip({(kExamples / "smiley.xbm").string(), "smiley.txt"});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read_file(dir_ / "smiley.txt"), expected);
}

TEST_F(EndToEnd, BitrowsRendersIconflipsByteListAsThePicture) {
  const std::vector<std::string> picture = read_picture(kExamples / "smiley.picture");
  std::string expected;
  for (const std::string& row : picture) expected += rows_line(row);
  ASSERT_EQ(iconflip({(kExamples / "smiley.xbm").string(), "smiley.txt"}).status, 0);
  const Ran result = bitrows({"smiley.txt"});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read_file(dir_ / "out.dat"), expected);
}

constexpr std::string_view kHeader = "#define icon_width 48\n#define icon_height 48\n";

std::string header_then(std::string_view rest) { return std::string(kHeader) + std::string(rest); }

TEST_F(EndToEnd, IconflipCases) {
  const std::string seven_ones = header_then("static char icon_bits[] = {1,1,1,1,1,1,1};");
  const struct {
    std::string_view name;
    std::string input;
    std::string_view out;
    int status;
    std::string_view written;
  } cases[] = {
      {"one value", header_then("static char icon_bits[] = {\n  0x01 };\n"), "", 0, "0x80,"},
      {"any header words", "a b 48 c d 48 {0x10};", "", 0, "0x08,"},
      {"sign and zeros", "#define w +48\n#define h 048\n{0x80};", "", 0, "0x01,"},
      {"number glued to a word", "#define w 48abc h 48\n{0x03};", "", 0, "0xc0,"},
      {"hot spot and declaration skipped",
       header_then("#define icon_x_hot 3\n#define icon_y_hot 4\nstatic unsigned char b[]={0};"), "",
       0, "0x00,"},
      {"prefixes and case", header_then("{0x0F,0X0f,0f,F,0xf0,a5}"), "", 0,
       "0xf0,0xf0,0xf0,0xf0,0x0f,0xa5,\n"},
      {"brace as the last separator", header_then("{1,0x12};"), "", 0, "0x80,0x48,"},
      {"blank before the brace", header_then("{1,0x12 };"), "", 0, "0x80,0x48,"},
      {"blank before a comma ends the data", header_then("{1 ,2}"), "", 0, "0x80,"},
      {"blank after a comma", header_then("{1, 2}"), "", 0, "0x80,0x40,"},
      {"last value at the end of the file", header_then("{1,2"), "", 0, "0x80,0x40,"},
      {"seven values", seven_ones, "", 0, "0x80,0x80,0x80,0x80,0x80,0x80,\n0x80,"},
      {"no values", header_then("static char icon_bits[] = {\n};\n"), "", 0, ""},
      {"only the low byte counts", header_then("{0x100,0x1234567890,-1}"), "", 0,
       "0x00,0x09,0xff,"},
      {"0x without digits", header_then("{0x,1}"), "", 0, "0x00,0x80,"},
      {"48 x 32", "#define w 48\n#define h 32\n{1};", kNot48x48, 1, ""},
      {"32 x 48", "#define w 32\n#define h 48\n{1};", kNot48x48, 1, ""},
      {"hexadecimal size", "#define w 0x30\n#define h 0x30\n{1};", kNot48x48, 1, ""},
      {"size beyond int", "#define w 4294967344\n#define h 48\n{1};", kNot48x48, 1, ""},
      {"no number", "#define w\n#define h 48\n{1};", kNot48x48, 1, ""},
      {"ends in the header", "#define w 48\n#define h", kNot48x48, 1, ""},
      {"empty file", "", kNot48x48, 1, ""},
      {"no brace", header_then("static char icon_bits[] = 1,2,3;\n"), kNot48x48, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir_ / "in.xbm", c.input);
    write_file(dir_ / "out.txt", "old contents");
    const Ran result = iconflip({"in.xbm", "out.txt"});
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(read_file(dir_ / "out.txt"), c.written);
  }
}

TEST_F(EndToEnd, IconflipFailsOnFilesItCannotUse) {
  write_file(dir_ / "in.xbm", header_then("{1};"));
  fs::create_directory(dir_ / "folder");

  const Ran usage = iconflip({"in.xbm"});
  EXPECT_EQ(usage.out, "usage: iconflip XBM-FILE BYTE-LIST-FILE\n");
  EXPECT_EQ(usage.status, 1);

  const Ran missing = iconflip({"missing.xbm", "out.txt"});
  EXPECT_EQ(missing.out, kNoWay);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(read_file(dir_ / "out.txt"), "");  // opened before the input was checked

  const Ran directory_input = iconflip({"folder", "from-folder.txt"});
  EXPECT_EQ(directory_input.out, kNoWay);
  EXPECT_EQ(directory_input.status, 1);
  EXPECT_EQ(read_file(dir_ / "from-folder.txt"), "");

  for (const std::string output : {"no-such-folder/out.txt", "folder", "/dev/full"}) {
    SCOPED_TRACE(output);
    const Ran result = iconflip({"in.xbm", output});
    EXPECT_EQ(result.out, kNoWay);
    EXPECT_EQ(result.status, 1);
  }
  EXPECT_FALSE(fs::exists(dir_ / "no-such-folder"));
}

TEST_F(EndToEnd, BitrowsCases) {
  const struct {
    std::string_view name;
    std::string_view input;
    std::string_view out;
    int status;
    std::string_view written;
  } cases[] = {
      {"one to seven", "1,2,3,4,5,6,7,", "", 0,
       "0000000000000001000000000000001000000000000000110000000000000100"
       "00000000000001010000000000000110\n0000000000000111"},
      {"blank and line end", "0x12 0x34\n", "", 0, "00000000000100100000000000110100"},
      {"last number with a line end", "0x12\n", "", 0, "0000000000010010"},
      {"last number at the end of the file", "0x12", "", 0, "0000000000010010"},
      {"blank before a comma ends the list", "1 ,2,", "", 0, "0000000000000001"},
      {"a word that is no number", "1,zz,2,", "", 0, "0000000000000001"},
      {"empty", "", "", 0, ""},
      {"above 16 bits", "0x10000,0xffffffff,", "", 0,
       "1000000000000000011111111111111111111111111111111"},
      {"negative", "-1,-0x10,", "", 0,
       "1111111111111111111111111111111111111111111111111111111111110000"},
      {"leading zeros", "0x0000000000000001,", "", 0, "0000000000000001"},
      {"beyond 32 bits", "1,0x100000000,2,", kNot32Bit, 1, "0000000000000001"},
      {"beyond 32 bits, negative", "-0x100000000,", kNot32Bit, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir_ / "in.txt", c.input);
    write_file(dir_ / "out.dat", "old contents");
    const Ran result = bitrows({"in.txt"});
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(read_file(dir_ / "out.dat"), c.written);
  }
}

TEST_F(EndToEnd, BitrowsIgnoresASecondArgument) {
  write_file(dir_ / "in.txt", "5,");
  const Ran result = bitrows({"in.txt", "other.dat"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read_file(dir_ / "out.dat"), "0000000000000101");
  EXPECT_FALSE(fs::exists(dir_ / "other.dat"));
}

TEST_F(EndToEnd, BitrowsFailsOnFilesItCannotUse) {
  const Ran usage = bitrows({});
  EXPECT_EQ(usage.out, "usage: bitrows HEX-LIST-FILE\n");
  EXPECT_EQ(usage.status, 1);
  EXPECT_FALSE(fs::exists(dir_ / "out.dat"));  // neither created nor truncated

  const Ran missing = bitrows({"missing.txt"});
  EXPECT_EQ(missing.out, kNoWay);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(read_file(dir_ / "out.dat"), "");

  fs::create_directory(dir_ / "folder");
  const Ran directory_input = bitrows({"folder"});
  EXPECT_EQ(directory_input.out, kNoWay);
  EXPECT_EQ(directory_input.status, 1);

  write_file(dir_ / "in.txt", "1,2,3,");
  fs::remove(dir_ / "out.dat");
  fs::create_symlink("/dev/full", dir_ / "out.dat");
  const Ran full_disk = bitrows({"in.txt"});
  EXPECT_EQ(full_disk.out, kNoWay);
  EXPECT_EQ(full_disk.status, 1);

  fs::remove(dir_ / "out.dat");
  fs::create_directory(dir_ / "out.dat");
  const Ran unwritable = bitrows({"in.txt"});
  EXPECT_EQ(unwritable.out, kNoWay);
  EXPECT_EQ(unwritable.status, 1);
}

// Whatever name leads from the output to the input, the run is refused
// before a byte of the input is lost.
TEST_F(EndToEnd, NeitherToolWritesOverItsOwnInput) {
  const std::string icon = header_then("{0x01,0x02};");
  const std::string list = "1,2,3,\n";
  const struct {
    std::string_view name;
    std::string program;
    std::string file;  // the input, a regular file
    std::string link;  // a second name made for it, if any
    bool symbolic;
    std::vector<std::string> args;
  } cases[] = {
      {"same name", ICONFLIP, "icon.xbm", "", false, {"icon.xbm", "icon.xbm"}},
      {"another spelling", ICONFLIP, "icon.xbm", "", false, {"icon.xbm", "./icon.xbm"}},
      {"hard link", ICONFLIP, "icon.xbm", "hard.xbm", false, {"icon.xbm", "hard.xbm"}},
      {"output links to the input",
       ICONFLIP,
       "icon.xbm",
       "link.xbm",
       true,
       {"icon.xbm", "link.xbm"}},
      {"input links to the output",
       ICONFLIP,
       "icon.xbm",
       "link.xbm",
       true,
       {"link.xbm", "icon.xbm"}},
      {"input is out.dat", BITROWS, "out.dat", "", false, {"out.dat"}},
      {"input is ./out.dat", BITROWS, "out.dat", "", false, {"./out.dat"}},
      {"hard link to out.dat", BITROWS, "out.dat", "list.txt", false, {"list.txt"}},
      {"input links to out.dat", BITROWS, "out.dat", "list.txt", true, {"list.txt"}},
      {"out.dat links to the input", BITROWS, "list.txt", "out.dat", true, {"list.txt"}},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = dir_ / std::to_string(++number);
    fs::create_directory(dir);
    const std::string& contents = c.program == ICONFLIP ? icon : list;
    write_file(dir / c.file, contents);
    if (!c.link.empty()) {
      if (c.symbolic) {
        fs::create_symlink(c.file, dir / c.link);
      } else {
        fs::create_hard_link(dir / c.file, dir / c.link);
      }
    }
    const Ran result = run(dir, c.program, c.args);
    EXPECT_EQ(result.out, kNoWay);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(dir / c.file), contents);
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

std::string repeated(std::string_view item, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += item;
  return text;
}

TEST_F(EndToEnd, AWritePastTheFileSizeLimitIsAFailedWrite) {
  constexpr rlim_t kLimit = 10'000;
  write_file(dir_ / "in.xbm", header_then("{" + repeated("0x01,", 3000) + "}"));
  write_file(dir_ / "in.txt", repeated("0x01,", 1000));
  for (const auto& [program, args, output] :
       {std::tuple{ICONFLIP, std::vector<std::string>{"in.xbm", "out.txt"}, "out.txt"},
        std::tuple{BITROWS, std::vector<std::string>{"in.txt"}, "out.dat"}}) {
    SCOPED_TRACE(program);
    const Ran result = run(dir_, program, args, Limit{RLIMIT_FSIZE, kLimit});
    EXPECT_EQ(result.out, kNoWay);
    EXPECT_EQ(result.status, 1);  // not killed by SIGXFSZ
    EXPECT_EQ(fs::file_size(dir_ / output), kLimit);
  }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

// From too little memory to load the program to enough for the whole
// run, every limit either lets the run complete or ends it with the
// message: never an abort.
TEST_F(EndToEnd, TooLittleMemoryIsAFailureLikeAnyOther) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer needs terabytes of address space";
  write_file(dir_ / "in.xbm", header_then("{0x01,0x02,0x03};"));
  write_file(dir_ / "in.txt", "0x12345,0x1,");  // the wide number needs memory of its own
  const struct {
    std::string program;
    std::vector<std::string> args;
    fs::path output;
    std::string_view converted;
  } tools[] = {
      {ICONFLIP, {"in.xbm", "out.txt"}, "out.txt", "0x80,0x40,0xc0,"},
      {BITROWS, {"in.txt"}, "out.dat", "100100011010001010000000000000001"},
  };
  for (const auto& tool : tools) {
    SCOPED_TRACE(tool.program);
    int refused = 0;
    int completed = 0;
    for (rlim_t kib = 1024; kib <= 16 * 1024; kib += 128) {
      SCOPED_TRACE(kib);
      const Ran result = run(dir_, tool.program, tool.args, Limit{RLIMIT_AS, kib * 1024});
      if (result.status == 127 && result.out.empty()) continue;  // too little to load at all
      EXPECT_EQ(result.err, "");
      if (result.status == 0) {
        ++completed;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(read_file(dir_ / tool.output), tool.converted);
      } else {
        ++refused;
        EXPECT_EQ(result.out, kNoWay);
        EXPECT_EQ(result.status, 1);
      }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(completed, 0);
  }
}

TEST_F(EndToEnd, UnreadableInputIsReported) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file, whatever its permissions";
  write_file(dir_ / "secret.txt", header_then("{1};"));
  fs::permissions(dir_ / "secret.txt", fs::perms::none);
  for (const auto& [program, args] :
       {std::pair{ICONFLIP, std::vector<std::string>{"secret.txt", "out.txt"}},
        std::pair{BITROWS, std::vector<std::string>{"secret.txt"}}}) {
    const Ran result = run(dir_, program, args);
    EXPECT_EQ(result.out, kNoWay);
    EXPECT_EQ(result.status, 1);
  }
}

// Millions of values stream through: every line arrives, and the memory a
// run needs does not grow with its input.
TEST_F(EndToEnd, LargeInputsStreamThroughInBoundedMemory) {
  constexpr int kLines = 500'000;
  std::string line;
  for (int i = 0; i < 6; ++i) line += "0x" + std::string(1, "0123456789abcdef"[i * 3]) + "f,";
  line += "\n";
  std::string large_list;
  large_list.reserve(line.size() * kLines);
  for (int i = 0; i < kLines; ++i) large_list += line;
  write_file(dir_ / "small.txt", line);
  write_file(dir_ / "large.txt", large_list);
  write_file(dir_ / "small.xbm", header_then("{" + line + "}"));
  write_file(dir_ / "large.xbm", header_then("{" + large_list + "}"));

  const Ran small_flip = iconflip({"small.xbm", "small.out"});
  const Ran large_flip = iconflip({"large.xbm", "large.out"});
  ASSERT_EQ(large_flip.status, 0);
  const std::string flipped = read_file(dir_ / "large.out");
  EXPECT_EQ(flipped.size(), std::size_t{31} * kLines);
  EXPECT_EQ(std::count(flipped.begin(), flipped.end(), '\n'), kLines);
  EXPECT_EQ(flipped.substr(0, 31), read_file(dir_ / "small.out"));

  const Ran small_rows = bitrows({"small.txt"});
  const std::string small_out = read_file(dir_ / "out.dat");
  const Ran large_rows = bitrows({"large.txt"});
  ASSERT_EQ(large_rows.status, 0);
  const std::string rows = read_file(dir_ / "out.dat");
  EXPECT_EQ(rows.size(), std::size_t{97} * kLines);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), kLines);
  EXPECT_EQ(rows.substr(0, 97), small_out);

  // The input is 15 MB; the buffers are fixed at a few.
  EXPECT_LT(large_flip.max_rss_kib - small_flip.max_rss_kib, 4096);
  EXPECT_LT(large_rows.max_rss_kib - small_rows.max_rss_kib, 4096);
}

}  // namespace
