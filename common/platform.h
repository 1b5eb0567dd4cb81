// What differs between POSIX and Windows, behind one interface that
// platform-posix.cpp and platform-win32.cpp each implement. Files are C
// runtime descriptors on both: the input is read as raw bytes, and the
// output and the messages are written with the platform's text line ends.
// A file name is a string of bytes, as the program's arguments give it: on
// POSIX the name itself, on Windows the UTF-16 name in WTF-8 (UTF-8 that
// also carries the lone surrogates that Windows names may hold).
#pragma once

#include <array>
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

// The identity of an open file, whichever name or link leads to it.
struct FileId {
  enum class Kind : unsigned char {
    regular,  // a regular file on a disk, whose bytes stay where they are written
    other,    // a FIFO, a pipe, a directory or a disk device
    stream,   // a terminal, a socket, a console, the null device: never read back
    any,      // one that could not be identified, which may be any file
  };
  std::uint64_t volume;
  std::uint64_t index;
  Kind kind;
  // Windows cannot always tell the volume of a handle that the parent
  // opened; such a file is known by its index alone.
  bool volume_known = true;
  bool operator==(const FileId&) const = default;
};
inline constexpr FileId kAnyFile{0, 0, FileId::Kind::any, false};

// Whether a and b are one object on one volume, as far as both are known.
inline bool same_object(const FileId& a, const FileId& b) {
  return a.kind != FileId::Kind::any && b.kind != FileId::Kind::any && a.index == b.index &&
         (a.volume == b.volume || !a.volume_known || !b.volume_known);
}
// Whether what is written to a may be read back from b, or the other way:
// never for a stream, always for a file that could not be identified.
inline bool may_be_same_file(const FileId& a, const FileId& b) {
  if (a.kind == FileId::Kind::stream || b.kind == FileId::Kind::stream) return false;
  return a.kind == FileId::Kind::any || b.kind == FileId::Kind::any || same_object(a, b);
}

// The file that an open descriptor reads or writes; empty when it cannot
// be told.
std::optional<FileId> file_id(int descriptor);

// What a name leads to, found as the system resolves it, without opening
// the file for reading or writing and without waiting for it.
struct FoundFile {
  enum class Kind {
    file,     // a file, known by id
    none,     // nothing: no such file, or a chain of links that ends nowhere
    unknown,  // there may be a file, but it cannot be reached (permissions)
  };
  Kind kind;
  FileId id;  // for a file only
  // The name leads there through one of the system's links to an open
  // descriptor (/dev/stdin, /proc/self/fd/3, whatever the spelling), its
  // last component such a link or a link to one; never through a
  // process's directories (/proc/self/cwd, /proc/self/root).
  bool by_descriptor;
  // Which of this process's descriptors that link is, where it can be
  // told and that descriptor's file is still id: the last component and
  // its chain of links end in an entry of the process's own descriptor
  // directory (/proc/self/fd, /proc/thread-self/fd, in any mount of /proc).
  std::optional<int> descriptor;
};
// Empty where names are not looked up before they are opened: on Windows,
// where looking a pipe up would take its one connection.
std::optional<FoundFile> find_file(const char* path);

// The descriptor that a name stands for as it is written (/dev/stdin,
// /dev/stdout, /dev/stderr, /dev/fd/N); empty for any other name. Taken
// so only where the name leads nowhere (no /proc, no /dev/fd) or cannot
// be looked up: elsewhere what it leads to decides.
std::optional<int> descriptor_named(const char* path);

// One of the descriptors the process was given at its start: its
// standard streams, and any other that its parent left open.
struct GivenDescriptor {
  int descriptor;
  bool readable;
  bool writable;
};
// Descriptor number, if the process was given it; own lists the run's
// own descriptors, which are not.
std::optional<GivenDescriptor> given_descriptor(int number, std::span<const int> own);
// A given descriptor whose file is id, other than those in own: one that
// can be read (readable) or written (!readable) where there is such, any
// other otherwise.
std::optional<GivenDescriptor> given_descriptor_of(const FileId& id, bool readable,
                                                   std::span<const int> own);
// Moves the shared position of a seekable descriptor count bytes back,
// so that whoever reads it next starts there; nothing for a pipe or a
// terminal.
void move_back(int descriptor, std::size_t count);

// An open descriptor, or -1 and why there is none.
struct Opened {
  int descriptor;
  FoundFile::Kind failure;  // none or unknown, when not opened
};
// Opens path for reading, every byte as it is (no line-end or end-of-file
// translation).
Opened open_input(const char* path);
// Opens path for writing in text mode, creating it (read and write for
// everyone, less the umask) but not emptying it.
Opened open_output(const char* path);
// Empties a regular file; false when it cannot.
bool empty_file(int descriptor);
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
// are open (on the null device where they were closed, or on an empty
// pipe where there is none), so that no file of the run becomes standard
// output; and a write past the file-size limit, or into a pipe that
// nobody reads any more, fails like any other write instead of ending the
// process by a signal. Says which of 0, 1 and 2 it filled, each in its
// place and -1 for one that was open: those are the run's own, never
// descriptors the process was given. Empty when it cannot.
using FilledStreams = std::array<int, 3>;
std::optional<FilledStreams> set_up_process();
