// Runs iconflip and bitrows as a user would: real files in a temporary
// directory, and the exact bytes, standard output and exit status checked.
// These run on every platform; end_to_end_names_test.cpp,
// end_to_end_failures_test.cpp and end_to_end_swaps_test.cpp hold the ones
// that need what only POSIX has (pipes, links, limits, users, namespaces).
#include "end_to_end.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

// The picture has '#' for a black pixel and '.' for a white one.
std::vector<std::string> read_picture(const fs::path& path) {
  std::istringstream lines(read_file(path));
  std::vector<std::string> rows;
  for (std::string row; std::getline(lines, row);) rows.push_back(row);
  return rows;
}

// The low byte of v with its bit order reversed.
unsigned reversed_byte(std::uint32_t v) {
  unsigned reversed = 0;
  for (int bit = 0; bit < 8; ++bit) reversed |= (v >> bit & 1U) << (7 - bit);
  return reversed;
}

// What each tool writes for values, six to a line: bitrows their binary
// digits (16, or all of them), iconflip their low bytes reversed.
std::string rows_of(const std::vector<std::uint32_t>& values) {
  std::string rows;
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::string digits;
    for (std::uint32_t bit = 1U << 31; bit != 0; bit >>= 1) digits += (values[i] & bit) ? '1' : '0';
    rows += digits.substr(values[i] > 0xffff ? digits.find('1') : 16);
    if (i % 6 == 5) rows += "\n";
  }
  return rows;
}

std::string byte_list_of(const std::vector<std::uint32_t>& values) {
  std::string byte_list;
  for (std::size_t i = 0; i < values.size(); ++i) {
    char item[8];
    std::snprintf(item, sizeof item, "0x%02x,", reversed_byte(values[i]));
    byte_list += item;
    if (i % 6 == 5) byte_list += "\n";
  }
  return byte_list;
}

// The picture's pixels eight at a time, each group a byte with its
// leftmost pixel in the lowest bit, as XBM keeps them.
std::vector<std::uint32_t> xbm_values(const std::vector<std::string>& picture) {
  std::vector<std::uint32_t> values;
  for (const std::string& row : picture) {
    for (std::size_t group = 0; group < row.size(); group += 8) {
      std::uint32_t byte = 0;
      for (std::size_t i = 0; i < 8; ++i) byte |= (row[group + i] == '#' ? 1U : 0U) << i;
      values.push_back(byte);
    }
  }
  return values;
}

// The same bytes as the byte list holds them: leftmost pixel highest.
std::vector<std::uint32_t> byte_list_values(const std::vector<std::string>& picture) {
  std::vector<std::uint32_t> values = xbm_values(picture);
  for (std::uint32_t& value : values) value = reversed_byte(value);
  return values;
}

TEST_F(EndToEnd, IconflipWritesEveryRowOfTheExampleTopFirst) {
  const std::vector<std::string> picture = read_picture(kExamples / "smiley.picture");
  ASSERT_EQ(picture.size(), 48U);
  for (const std::string& row : picture) ASSERT_EQ(row.size(), 48U);
  const std::string expected = byte_list_of(xbm_values(picture));
  const Ran result = iconflip({(kExamples / "smiley.xbm").string(), "smiley.txt"});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read_file(dir_ / "smiley.txt"), with_text_line_ends(expected));
}

TEST_F(EndToEnd, BitrowsRendersIconflipsByteListAsThePicture) {
  const std::vector<std::string> picture = read_picture(kExamples / "smiley.picture");
  const std::string expected = rows_of(byte_list_values(picture));
  ASSERT_EQ(iconflip({(kExamples / "smiley.xbm").string(), "smiley.txt"}).status, 0);
  const Ran result = bitrows({"smiley.txt"});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read_file(dir_ / "out.dat"), with_text_line_ends(expected));
}

TEST_F(EndToEnd, IconflipConvertsOrRefusesEachImage) {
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
      {"the digits of a size end at the next character", "#define w 48/ h 48:\n{1};", "", 0,
       "0x80,"},
      {"CRLF line ends", "#define w 48\r\n#define h 48\r\n{\r\n0x01,0x02,\r\n0x03};\r\n", "", 0,
       "0x80,0x40,0xc0,"},
      {"a Ctrl-Z byte is a separator like any other",
       header_then("{0x01\x1a"
                   "0x02};"),
       "", 0, "0x80,0x40,"},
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
    EXPECT_EQ(read_file(dir_ / "out.txt"), with_text_line_ends(c.written));
  }
}

TEST_F(EndToEnd, BitrowsConvertsEachList) {
  // Values of more than 8 bits go through the general scan, whose line
  // ends must fall where the learnt lines' do.
  const std::string twelve_wide = repeated("0x100,", 12);
  const std::string twelve_wide_rows = repeated(repeated("0000000100000000", 6) + "\n", 2);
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
      {"CRLF line ends", "0x12,\r\n0x34\r\n", "", 0, "00000000000100100000000000110100"},
      {"a Ctrl-Z byte is a separator like any other",
       "0x01\x1a"
       "0x02,",
       "", 0, "00000000000000010000000000000010"},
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
      {"above 8 bits, two lines", twelve_wide, "", 0, twelve_wide_rows},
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
    EXPECT_EQ(read_file(dir_ / "out.dat"), with_text_line_ends(c.written));
  }
}

// The first item of bitrows' input, read before anything is buffered, goes
// through the general scan; the items after it meet the fast path first.
// Each of these must read as the general scan reads it, second on a line
// and last on a line.
TEST_F(EndToEnd, ItemsAfterTheFirstReadAsTheFirstDoes) {
  const struct {
    std::string_view name;
    std::string_view item;  // followed by "0x02,", which is read when the data goes on
    std::vector<std::uint32_t> values;
  } cases[] = {
      {"a NUL byte before an item",
       std::string_view("\0"
                        "0x01,",
                        6),
       {}},
      {"byte 0x0e before an item",
       "\x0e"
       "0x01,",
       {}},
      {"'!' before an item", "!0x01,", {}},
      {"a blank after one digit", "0x0 ,", {0x00}},
      {"blanks for digits", "0x  ,", {0x00}},
      {"letters for digits", "0xzz,", {0x00}},
      {"a third digit", "0x100,", {0x100, 0x02}},
      {"a sign", "-0x01,", {0xffffffff, 0x02}},
      {"no prefix", "ab,", {0xab, 0x02}},
  };
  for (const int position : {2, 6}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", item " + std::to_string(position));
      const std::string list = repeated("0x01,", position - 1) + std::string(c.item) + "0x02,";
      std::vector<std::uint32_t> values(position - 1, 0x01);
      values.insert(values.end(), c.values.begin(), c.values.end());

      write_file(dir_ / "in.txt", list);
      EXPECT_EQ(bitrows({"in.txt"}).status, 0);
      EXPECT_EQ(read_file(dir_ / "out.dat"), with_text_line_ends(rows_of(values)));
      write_file(dir_ / "in.xbm", header_then("{" + list + "}"));
      EXPECT_EQ(iconflip({"in.xbm", "out.txt"}).status, 0);
      EXPECT_EQ(read_file(dir_ / "out.txt"), with_text_line_ends(byte_list_of(values)));
    }
  }
}

// 1 MiB of rows and then one byte more, the line end after the last
// value: the last write is of one byte.
TEST_F(EndToEnd, AWriteOfOneByteIsWrittenLikeAnyOther) {
  write_file(dir_ / "in.txt", repeated("0x01,", 64'859) + "0x400000,");
  const Ran result = bitrows({"in.txt"});
  EXPECT_EQ(result.status, 0);
  const std::string rows = read_file(dir_ / "out.dat");
  EXPECT_EQ(rows.size(), 64'859 * 16 + 23 + 64'860 / 6 * with_text_line_ends("\n").size());
  EXPECT_TRUE(rows.ends_with("10000000000000000000000" + with_text_line_ends("\n")));
}

TEST_F(EndToEnd, BitrowsIgnoresASecondArgument) {
  write_file(dir_ / "in.txt", "5,");
  const Ran result = bitrows({"in.txt", "other.dat"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read_file(dir_ / "out.dat"), "0000000000000101");
  EXPECT_FALSE(fs::exists(dir_ / "other.dat"));
}

TEST_F(EndToEnd, IconflipFailsOnFilesItCannotUse) {
  write_file(dir_ / "in.xbm", header_then("{1};"));
  fs::create_directory(dir_ / "folder");

  const Ran usage = iconflip({"in.xbm"});
  EXPECT_EQ(usage.out, with_text_line_ends("usage: iconflip XBM-FILE BYTE-LIST-FILE\n"));
  EXPECT_EQ(usage.status, 1);

  const Ran missing = iconflip({"missing.xbm", "out.txt"});
  EXPECT_EQ(missing.out, kNoWay);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(read_file(dir_ / "out.txt"), "");  // opened before the input was checked

  const Ran directory_input = iconflip({"folder", "from-folder.txt"});
  EXPECT_EQ(directory_input.out, kNoWay);
  EXPECT_EQ(directory_input.status, 1);
  EXPECT_EQ(read_file(dir_ / "from-folder.txt"), "");

  for (const std::string output : {"no-such-folder/out.txt", "folder"}) {
    SCOPED_TRACE(output);
    const Ran result = iconflip({"in.xbm", output});
    EXPECT_EQ(result.out, kNoWay);
    EXPECT_EQ(result.status, 1);
  }
  EXPECT_FALSE(fs::exists(dir_ / "no-such-folder"));
}

TEST_F(EndToEnd, BitrowsFailsOnFilesItCannotUse) {
  const Ran usage = bitrows({});
  EXPECT_EQ(usage.out, with_text_line_ends("usage: bitrows HEX-LIST-FILE\n"));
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
    std::string file;       // the input, a regular file
    std::string hard_link;  // a second name made for it, if any
    std::vector<std::string> args;
  } cases[] = {
      {"same name", kIconflip, "icon.xbm", "", {"icon.xbm", "icon.xbm"}},
      {"another spelling", kIconflip, "icon.xbm", "", {"icon.xbm", "./icon.xbm"}},
      {"hard link", kIconflip, "icon.xbm", "hard.xbm", {"icon.xbm", "hard.xbm"}},
      {"input is out.dat", kBitrows, "out.dat", "", {"out.dat"}},
      {"input is ./out.dat", kBitrows, "out.dat", "", {"./out.dat"}},
      {"hard link to out.dat", kBitrows, "out.dat", "list.txt", {"list.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = case_dir();
    const std::string& contents = c.program == kIconflip ? icon : list;
    write_file(dir / c.file, contents);
    if (!c.hard_link.empty()) fs::create_hard_link(dir / c.file, dir / c.hard_link);
    const Ran result = run(dir, c.program, c.args);
    EXPECT_EQ(result.out, kNoWay);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(read_file(dir / c.file), contents);
  }
}

// When standard output is the input, a failure is told by the status
// alone: its message would be written into the input.
TEST_F(EndToEnd, NoMessageIsWrittenIntoTheInput) {
  const std::string small_icon = "#define w 32\n#define h 48\n{1};";
  const std::string wide_number = "0x100000000,";
  write_file(dir_ / "small.xbm", small_icon);
  write_file(dir_ / "wide.txt", wide_number);
  for (const bool read_write : {false, true}) {
    SCOPED_TRACE(read_write ? "1<>" : ">>");
    const RunOptions into_xbm{.stdout_to = "small.xbm", .stdout_read_write = read_write};
    EXPECT_EQ(iconflip({"small.xbm", "out.txt"}, into_xbm).status, 1);
    EXPECT_EQ(read_file(dir_ / "small.xbm"), small_icon);
    const RunOptions into_list{.stdout_to = "wide.txt", .stdout_read_write = read_write};
    EXPECT_EQ(bitrows({"wide.txt"}, into_list).status, 1);
    EXPECT_EQ(read_file(dir_ / "wide.txt"), wide_number);
  }
}

// Millions of values stream through: every line arrives, and the memory a
// run needs does not grow with its input.
TEST_F(EndToEnd, LargeInputsStreamThroughInBoundedMemory) {
  constexpr int kLines = 500'000;
  std::string line;
  for (int i = 0; i < 6; ++i)
    line += "0x" + std::string(1, "0123456789abcdef"[static_cast<std::size_t>(i) * 3]) + "f,";
  line += "\n";
  const std::string large_list = repeated(line, kLines);
  write_file(dir_ / "small.txt", line);
  write_file(dir_ / "large.txt", large_list);
  write_file(dir_ / "small.xbm", header_then("{" + line + "}"));
  write_file(dir_ / "large.xbm", header_then("{" + large_list + "}"));
  const std::size_t line_end = with_text_line_ends("\n").size();

  const Ran small_flip = iconflip({"small.xbm", "small.out"});
  const Ran large_flip = iconflip({"large.xbm", "large.out"});
  ASSERT_EQ(large_flip.status, 0);
  const std::string flipped = read_file(dir_ / "large.out");
  EXPECT_EQ(flipped.size(), (30 + line_end) * kLines);
  EXPECT_EQ(std::count(flipped.begin(), flipped.end(), '\n'), kLines);
  EXPECT_EQ(flipped.substr(0, 30 + line_end), read_file(dir_ / "small.out"));

  const Ran small_rows = bitrows({"small.txt"});
  const std::string small_out = read_file(dir_ / "out.dat");
  const Ran large_rows = bitrows({"large.txt"});
  ASSERT_EQ(large_rows.status, 0);
  const std::string rows = read_file(dir_ / "out.dat");
  EXPECT_EQ(rows.size(), (96 + line_end) * kLines);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), kLines);
  EXPECT_EQ(rows.substr(0, 96 + line_end), small_out);

  // The input is 15 MB; the buffers are fixed at a few.
  for (const auto& [small, large] : {std::pair{small_flip, large_flip}, {small_rows, large_rows}}) {
    if (!small.max_rss_kib || !large.max_rss_kib) continue;
    EXPECT_GT(*small.max_rss_kib, 0);
    EXPECT_LT(*large.max_rss_kib - *small.max_rss_kib, 4096);
  }
}

}  // namespace

namespace {

// Names in many scripts, and look-alikes of other names: each reaches its
// own file and no other, whatever the code page of a Windows system.
TEST_F(EndToEnd, EveryNameReachesItsOwnFile) {
  const std::string icon = header_then("{0x01};");
  fs::create_directory(dir_ / "docs");
  for (const char* kept : {"notes.txt", "docs/plan.txt", "in.txt"}) {
    write_file(dir_ / kept, "kept as it was");
  }
  const struct {
    std::string input;
    std::string output;
  } runs[] = {
      {"in.xbm", "n\u014dtes.txt"},                                         // ō
      {"in.xbm", "\uff4e\uff4f\uff54\uff45\uff53.txt"},                     // full-width "notes"
      {"in.xbm", "docs\uff0fplan.txt"},                                     // a full-width solidus
      {"\u56fe\u6807.xbm", "smile\U0001F600.txt"},                          // Chinese, an emoji
      {"smile\U0001F600.xbm", "\u0438\u043a\u043e\u043d\u043a\u0430.txt"},  // Cyrillic
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.output);
    write_file(dir_ / utf8_path(r.input), icon);
    const Ran result = iconflip({r.input, r.output});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(dir_ / utf8_path(r.output)), "0x80,");
  }
  write_file(dir_ / utf8_path("l\u012bst.txt"), "0x01,");  // ī
  EXPECT_EQ(bitrows({"l\u012bst.txt"}).status, 0);
  EXPECT_EQ(read_file(dir_ / "out.dat"), "0000000000000001");
  for (const char* kept : {"notes.txt", "docs/plan.txt", "in.txt"}) {
    EXPECT_EQ(read_file(dir_ / kept), "kept as it was") << kept;
  }

  // The same file under two spellings of such a name is still one.
  const Ran refused = iconflip({"\u56fe\u6807.xbm", "./\u56fe\u6807.xbm"});
  EXPECT_EQ(refused.out, kNoWay);
  EXPECT_EQ(read_file(dir_ / utf8_path("\u56fe\u6807.xbm")), icon);
}

}  // namespace
