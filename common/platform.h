// What differs between POSIX and Windows, behind one interface that
// platform-posix.cpp and platform-win32.cpp each implement. Files are C
// runtime descriptors on both: the input is read as raw bytes, and the
// output and the messages are written with the platform's text line ends.
// A file name is a string of bytes, as the program's arguments give it: on
// POSIX the name itself, on Windows the UTF-16 name in WTF-8 (UTF-8 that
// also carries the lone surrogates that Windows names may hold).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "buffer.h"

// The command-line arguments after the program's name, as file names:
// names points into argv on POSIX, and on Windows into storage, where the
// names are converted; so they last as long as the Arguments do. No names
// when they cannot be had.
struct Arguments {
  std::span<char*> names;
  Buffer storage;
};
Arguments arguments(int argc, char* argv[]);

// The identity of a file, whichever name or link leads to it.
struct FileId {
  std::uint64_t volume;
  std::uint64_t index;
  bool regular;  // a regular file on a disk, whose bytes stay where they are written
  bool operator==(const FileId&) const = default;
};

// What a name leads to, found without opening it.
struct FoundFile {
  enum class Kind {
    file,     // a file, known by id
    none,     // no such file or directory
    unknown,  // there may be a file, but it cannot be looked up
    stream,   // a terminal, socket or pipe that is never a file of the run
  };
  Kind kind;
  FileId id;  // for a file only
};
FoundFile find_file(const char* path);
// The file that an open descriptor reads or writes; empty when it cannot
// be told. A terminal, a socket, or a Windows pipe or console counts as a
// file of its own for each descriptor: what is written to it is never
// read back from it.
std::optional<FileId> file_id(int descriptor);
// The volume of such a file of its own.
inline constexpr std::uint64_t kStreamVolume = UINT64_MAX;

// Whether a name stands for one of the process's open descriptors, such
// as /dev/stdout, /dev/fd/3, or a link to either, where the platform has
// such names: found as the system resolves the name, whatever its
// spelling. unknown when the name cannot be resolved far enough to tell.
struct DescriptorName {
  enum class Kind { none, descriptor, unknown };
  Kind kind;
  int descriptor;  // for a descriptor only
};
DescriptorName descriptor_named(const char* path);
// A second descriptor for the open file of descriptor, which shares its
// mode and position; -1 when descriptor is not open.
int duplicate_descriptor(int descriptor);
// Moves the shared position of a seekable descriptor count bytes back,
// so that whoever reads it next starts there; nothing for a pipe or a
// terminal.
void move_back(int descriptor, std::size_t count);

// Opens path for reading, every byte as it is (no line-end or end-of-file
// translation); -1 when it cannot be opened.
int open_input(const char* path);
// Opens path for writing in text mode, creating it (read and write for
// everyone, less the umask) but not emptying it; -1 when it cannot.
int open_output(const char* path);
// Empties the file if it is a regular one; a device or a pipe is left as
// it is. False when a regular file cannot be emptied.
bool empty_if_regular(int descriptor);
// False when the close reports that written data was lost.
bool close_descriptor(int descriptor);

// Reads what descriptor has ready, up to size bytes, into buffer, waiting
// only while it has nothing: the count, 0 at the end, -1 after an error.
std::ptrdiff_t read_some(int descriptor, char* buffer, std::size_t size);
// Writes all of bytes, with the descriptor's line ends; false when any of
// it could not be written.
bool write_all(int descriptor, std::string_view bytes);
inline constexpr int kStandardOutput = 1;

// Readies the process for a run, its first step: descriptors 0, 1 and 2
// are open (on the null device, where they were closed), so that no file
// of the run becomes standard output; and a write past the file-size
// limit, or into a pipe that nobody reads any more, fails like any other
// write instead of ending the process by a signal. False when it cannot.
bool set_up_process();
