// Opening the two files of a run, so that no run ever destroys what it
// reads, whatever name or link leads from its output to its input.
#pragma once

#include <optional>

// The open files of a run: the input, read as it is, and the output, with
// the platform's line ends.
struct RunFiles {
  int input;
  int output;
};

// Opens input_path for reading, then output_path for writing, and empties
// the output only once it is known not to be the input: when the input is
// another file, or there is no such file at all. Only a regular file that
// was opened by its name is emptied; a device, a FIFO or an open
// descriptor named as /dev/stdout or /dev/fd/N is written as it stands.
// Empty when either file cannot be opened (when only the input cannot, the
// output is still emptied), and when the output is or may be the input,
// which is then left exactly as it was.
std::optional<RunFiles> open_run_files(const char* input_path, const char* output_path);
