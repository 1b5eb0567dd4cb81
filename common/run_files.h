// Opening and closing the two files of a run: the facts about them
// gathered, file_decision.cpp's decision over them carried out.
#pragma once

#include "file_facts.h"
#include "input.h"
#include "output.h"

// The open files of a run: the input, read as it is, and the output, with
// the platform's line ends; -1 for one that is not open.
struct RunFiles {
  int input = -1;
  int output = -1;
  // The input's file, as far as it is known, even in a refused run: no
  // message may go into it.
  Target input_file = kNoFile;
  // The input is a descriptor the process was given, read from where it
  // stands; others may read on from there.
  bool input_shared = false;
  // The output is a descriptor the process was given, written where it
  // stands and left open.
  bool output_shared = false;

  bool opened() const { return input >= 0 && output >= 0; }
};

// Opens input_path for reading, then output_path for writing, as the
// decision over what each name leads to has it; filled are the streams
// filled at the start. Neither is open when either cannot be had or the
// output is refused; a refused output's file is left as it was.
RunFiles open_run_files(const char* input_path, const char* output_path,
                        const FilledStreams& filled);

// Ends a run that read input and wrote output: leaves a shared input's
// position just past the last byte the run took, if it read without an
// error, closes the input, then writes the rest of the output and closes
// it. False when any of the output was lost, or a shared input that can
// seek was not left there. Shared descriptors stay open.
bool close_run_files(const RunFiles& files, const Input& input, Output& output);
