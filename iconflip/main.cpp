// iconflip XBM-FILE BYTE-LIST-FILE
#include <cstdio>

#include "iconflip.h"

int main(int argc, char* argv[]) {
  if (argc < 3) fail("usage: iconflip XBM-FILE BYTE-LIST-FILE\n");
  // Both files are opened before anything is checked, so a refused image
  // still leaves an empty byte list behind.
  std::FILE* xbm_file = std::fopen(argv[1], "r");
  std::FILE* byte_list_file = std::fopen(argv[2], "w");
  if (xbm_file == nullptr || byte_list_file == nullptr) fail("No way!");

  Input xbm(xbm_file);
  Output byte_list(byte_list_file);
  const XbmOutcome outcome = xbm_to_byte_list(xbm, byte_list);
  std::fclose(xbm_file);
  const bool written = byte_list.close();

  if (outcome == XbmOutcome::not_48x48) fail("Sorry, this is not a 48x48 XBM\n");
  if (outcome == XbmOutcome::read_failed || !written) fail("No way!");
  return 0;
}
