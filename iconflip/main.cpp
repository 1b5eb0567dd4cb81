// iconflip XBM-FILE BYTE-LIST-FILE
#include "failure.h"
#include "iconflip.h"
#include "run_files.h"

int main(int argc, char* argv[]) {
  fail_at_limits();
  const std::span<char*> args = arguments(argc, argv);
  if (args.size() < 2) fail("usage: iconflip XBM-FILE BYTE-LIST-FILE\n");
  // Both files are opened before anything is checked, so a refused image
  // still leaves an empty byte list behind.
  const std::optional<RunFiles> files = open_run_files(args[0], args[1]);
  if (!files) fail("No way!");

  Input xbm(files->input);
  Output byte_list(files->output);
  const XbmOutcome outcome = xbm_to_byte_list(xbm, byte_list);
  close_descriptor(files->input);
  const bool written = byte_list.close();

  if (outcome == XbmOutcome::not_48x48) fail("Sorry, this is not a 48x48 XBM\n");
  if (outcome != XbmOutcome::converted || !written) fail("No way!");
  return 0;
}
