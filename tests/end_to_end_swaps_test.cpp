// End-to-end tests of names that change while a run opens them, made on
// purpose by the preloaded shim or by a thread that swaps them as fast as
// it can.
#include "end_to_end_posix.h"

namespace {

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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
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
}
#endif

}  // namespace
