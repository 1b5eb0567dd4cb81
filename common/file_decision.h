// The rules for a run's two files, as pure functions of the facts that the
// platform layer gathers (file_facts.h): what is read, what is written and
// how, and where a message may go. No system call here, and no rule in the
// platform files.
#pragma once

#include "file_facts.h"

// Whether a and b are one file: never a stream; the same index on one
// volume, or on a volume not known, is one file; on two volumes it may be
// (an overlay shows one file under its own volume and under the upper
// directory's) or may not, which cannot be told; and so may an overlay's
// file of another index with the same size and times as another volume's.
enum class Sameness : unsigned char { different, maybe, same };
Sameness sameness(const FileId& a, const FileId& b);
// Whether a and b are both files, with one volume and index: what a look
// found is what was opened after it.
bool same_numbers(const Target& a, const Target& b);
// Whether a and b may be one file, as far as each is known: a doubt may be
// any file but a stream.
bool may_be_one_file(const Target& a, const Target& b);

// The descriptor that a looked-at name stands for, -1 for none: the one
// whose link it leads through, or, where it leads nowhere, the one it
// names as written.
int named_descriptor(const NameLook& look);

struct InputFacts {
  NameLook look;
  NameLook output_look;   // to tell a FIFO that is the output too before it waits
  DescriptorFacts named;  // facts of named_descriptor(look), where there is one
  Opening opened;         // the opening by name, once the decision asked for it
};

struct InputDecision {
  enum class Do : unsigned char {
    open_name,        // open the name and decide again
    read_descriptor,  // read the given descriptor from where it stands
    read_opened,      // read the opened file from its start
    nowhere,          // no input: the output is judged and emptied as usual
    refuse,           // an input that cannot be read: the output is judged as usual
    keep,             // a doubt, or one FIFO as both: nothing more is touched
  };
  Do what;
  int descriptor = -1;  // read_descriptor
  // The input's file as far as known: no message may go into it, nor the
  // output.
  Target file = kNoFile;
};
InputDecision decide_input(const InputFacts& facts);

struct OutputFacts {
  Target input;           // the input's file, nothing where it leads nowhere
  NameLook look;          // looked at before it is opened
  DescriptorFacts named;  // facts of named_descriptor(look), where there is one
  Opening opened;         // the opening by name, once the decision asked for it
  GivenOnFile given;      // the given descriptors on the opened file
};

struct OutputDecision {
  enum class Do : unsigned char {
    open_name,         // open the name, list the descriptors on its file, decide again
    write_descriptor,  // write through the given descriptor, where it stands
    write_opened,      // write the opened file as it is
    empty_opened,      // empty the opened file, then write it
    refuse,            // leave the file exactly as it is
  };
  Do what;
  int descriptor = -1;  // write_descriptor
};
OutputDecision decide_output(const OutputFacts& facts);

// Whether a failed run's message may go to stream, standard output or
// error: not where it was closed at the start, and not into a regular
// file that is the input or may be it (a doubt on either side).
bool may_take_message(const DescriptorFacts& stream, const Target& input);
