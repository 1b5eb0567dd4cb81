// iconflip XBM-FILE BYTE-LIST-FILE
#include "failure.h"
#include "iconflip.h"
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
  if (args.size() < 2) return fail("usage: iconflip XBM-FILE BYTE-LIST-FILE\n", kNoFile, filled);
  // Both files are opened before anything is checked, so a refused image
  // still leaves an empty byte list behind.
  const RunFiles files = open_run_files(args[0], args[1], filled);
  if (!files.opened()) return fail("No way!", files.input_file, filled);

  Input xbm(files.input);
  Output byte_list(files.output);
  const Outcome outcome = xbm_to_byte_list(xbm, byte_list);
  const bool written = close_run_files(files, xbm, byte_list);

  const std::string_view message =
      message_for(outcome, written, "Sorry, this is not a 48x48 XBM\n");
  if (!message.empty()) return fail(message, files.input_file, filled);
  return 0;
}
