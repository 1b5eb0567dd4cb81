// bitrows HEX-LIST-FILE: writes the rows to out.dat
#include <cstdio>

#include "bitrows.h"

int main(int argc, char* argv[]) {
  if (argc < 2) fail("usage: bitrows HEX-LIST-FILE\n");
  // Both files are opened before anything is checked, so a failed run
  // still leaves an empty out.dat behind.
  std::FILE* hex_list_file = std::fopen(argv[1], "r");
  std::FILE* rows_file = std::fopen("out.dat", "w");
  if (hex_list_file == nullptr || rows_file == nullptr) fail("No way!");

  Input hex_list(hex_list_file);
  Output rows(rows_file);
  const RowsOutcome outcome = hex_list_to_rows(hex_list, rows);
  std::fclose(hex_list_file);
  const bool written = rows.close();

  if (outcome == RowsOutcome::not_32_bit) fail("Sorry, this is not a 32-bit number\n");
  if (outcome == RowsOutcome::read_failed || !written) fail("No way!");
  return 0;
}
