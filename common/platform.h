// What differs between POSIX and Windows, behind one interface that the
// files *-posix.cpp and *-win32.cpp implement, one concern a file: the
// process (process-), a file's identity (identity-), the look at a name
// (names-), the descriptors the process holds (descriptors-), reading and
// writing (io-), memory (memory-). These gather facts and carry out what
// file_decision.cpp decides; they hold no rule of their own.
//
// Files are C runtime descriptors on both: the input is read as raw
// bytes, and the output and the messages are written with the platform's
// text line ends. A file name is a string of bytes, as the program's
// arguments give it: on POSIX the name itself, on Windows the UTF-16 name
// in WTF-8 (UTF-8 that also carries the lone surrogates that Windows names
// may hold).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "buffer.h"
#include "file_facts.h"

// The command-line arguments after the program's name, as file names:
// names points into argv on POSIX, and on Windows into storage, where the
// names are converted; so they last as long as the Arguments do. No names
// when they cannot be had.
struct Arguments {
  std::span<char*> names;
  Buffer storage;
};
Arguments arguments(int argc, char* argv[]);

// Readies the process for a run, its first step: descriptors 0, 1 and 2
// are open (on the null device where they were closed, or on an empty
// pipe where there is none), so that no file of the run becomes standard
// output; and a write past the file-size limit, or into a pipe that
// nobody reads any more, fails like any other write instead of ending the
// process by a signal. ready is false when it cannot.
struct SetUp {
  FilledStreams filled;
  bool ready;
};
SetUp set_up_process();

// The file that an open descriptor reads or writes: nothing for one that
// is not open, doubt where it cannot be told.
Target file_of(int descriptor);

// What a name leads to and how, found as the system resolves it, without
// opening the file for reading or writing and without waiting for it.
NameLook look_up(const char* path);

// Descriptor number as it stands (nothing for -1); filled tells those the
// run filled at its start.
DescriptorFacts descriptor_facts(int number, const FilledStreams& filled);
// The descriptors that the process holds, other than those in own, whose
// files may_be file, as the caller judges.
using MayBeOneFile = bool (*)(const Target&, const Target&);
GivenOnFile given_on(const Target& file, const MayBeOneFile& may_be, std::span<const int> own,
                     const FilledStreams& filled);

// Opens path for reading, every byte as it is (no line-end or end-of-file
// translation).
Opening open_input(const char* path);
// Opens path for writing in text mode, creating it (read and write for
// everyone, less the umask) but not emptying it.
Opening open_output(const char* path);
// Empties a regular file; false when it cannot.
bool empty_file(int descriptor);
// False when the close reports that written data was lost.
bool close_descriptor(int descriptor);
// Moves the shared position of a seekable descriptor count bytes back,
// so that whoever reads it next starts there; nothing for a pipe or a
// terminal. False when a descriptor that can seek did not move.
bool move_back(int descriptor, std::size_t count);
// Reads what descriptor has ready, up to size bytes, into buffer, waiting
// while it has nothing: the count, 0 at the end, -1 after an error.
std::ptrdiff_t read_some(int descriptor, char* buffer, std::size_t size);
// Writes all of bytes, with the descriptor's line ends, waiting while the
// descriptor cannot take more; false when any of it could not be written.
bool write_all(int descriptor, std::string_view bytes);
inline constexpr int kStandardOutput = 1;
inline constexpr int kStandardError = 2;
