// Opening and closing the two files of a run, so that no run ever destroys
// what it reads, whatever name or link leads from its output to its input.
#pragma once

#include <optional>

#include "input.h"
#include "output.h"
#include "platform.h"

// The open files of a run: the input, read as it is, and the output, with
// the platform's line ends; -1 for one that is not open.
struct RunFiles {
  int input = -1;
  int output = -1;
  // The input's file, wherever it is known, even in a refused run: no
  // message may be written into it.
  std::optional<FileId> input_id;
  // The input is a descriptor the process was given (/dev/stdin), whose
  // position others read on from.
  bool input_shared = false;

  bool opened() const { return input >= 0 && output >= 0; }
};

// Opens input_path for reading, then output_path for writing, and empties
// the output only once it is known not to be the input: when the input is
// another file, or there is no such file at all. Only a regular file that
// was opened by its name is emptied; a device, a FIFO or an open
// descriptor named as /dev/stdout or /dev/fd/N is written as it stands.
// Neither is open when either file cannot be opened (when only the input
// cannot, the output is still emptied), and when the output is or may be
// the input, which is then left exactly as it was.
RunFiles open_run_files(const char* input_path, const char* output_path);

// Ends a run that read input and wrote output: leaves a shared input's
// position just past the last byte the run took, if it read without an
// error, closes the input, then writes the rest of the output and closes
// it. False when any of the output was lost.
bool close_run_files(const RunFiles& files, const Input& input, Output& output);
