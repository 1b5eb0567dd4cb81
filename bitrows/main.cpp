// bitrows HEX-LIST-FILE: writes the rows to out.dat
#include "bitrows.h"
#include "failure.h"
#include "platform.h"
#include "run_files.h"

int main(int argc, char* argv[]) {
  const SetUp set_up = set_up_process();
  const FilledStreams& filled = set_up.filled;
  const Arguments given = arguments(argc, argv);
  const std::span<char*> args = given.names;
  // The input is looked at, not opened: no message may go into its file.
  if (!set_up.ready)
    return fail("No way!", args.empty() ? kDoubt : look_up(args[0]).target, filled);
  if (args.empty()) return fail("usage: bitrows HEX-LIST-FILE\n", kNoFile, filled);
  // Both files are opened before anything is checked, so a failed run
  // still leaves an empty out.dat behind.
  const RunFiles files = open_run_files(args[0], "out.dat", filled);
  if (!files.opened()) return fail("No way!", files.input_file, filled);

  Input hex_list(files.input);
  Output rows(files.output);
  const Outcome outcome = hex_list_to_rows(hex_list, rows);
  const bool written = close_run_files(files, hex_list, rows);

  const std::string_view message =
      message_for(outcome, written, "Sorry, this is not a 32-bit number\n");
  if (!message.empty()) return fail(message, files.input_file, filled);
  return 0;
}
