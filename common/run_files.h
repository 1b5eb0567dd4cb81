// Opening and closing the two files of a run. Each file is judged by what
// was opened, never by its name alone, so that no run empties its input
// or a file that the process was given open.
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
  // The input's file, wherever it is known, even in a refused run (kAnyFile
  // for one that could not be identified): no message may go into it.
  std::optional<FileId> input_id;
  // The input is a descriptor the process was given, read from where it
  // stands; others may read on from there.
  bool input_shared = false;
  // The output is a descriptor the process was given, written where it
  // stands and left open.
  bool output_shared = false;

  bool opened() const { return input >= 0 && output >= 0; }
};

// Opens input_path for reading, then output_path for writing, and judges
// each by the file opened. The output is emptied only once it is known to
// be neither the input nor the file of a descriptor the process was given;
// such a descriptor is used as it stands instead. Neither is open when
// either cannot be opened or the output is refused, whose file is then
// left as it was. The descriptors in filled were closed at the start:
// they are no given descriptors, and a name that leads to one leads to no
// file.
RunFiles open_run_files(const char* input_path, const char* output_path,
                        const FilledStreams& filled);

// Ends a run that read input and wrote output: leaves a shared input's
// position just past the last byte the run took, if it read without an
// error, closes the input, then writes the rest of the output and closes
// it. False when any of the output was lost. Shared descriptors stay open.
bool close_run_files(const RunFiles& files, const Input& input, Output& output);
