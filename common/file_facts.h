// What a run knows of its two files before it decides anything: plain data
// that the platform layer gathers and file_decision.cpp judges. A fact that
// could not be had says so (doubt); it never stands for "nothing there".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The identity of an open file, whichever name or link leads to it.
struct FileId {
  enum class Kind : unsigned char {
    regular,  // a file on a disk, whose bytes stay where they are written
    other,    // a FIFO, a pipe, a directory or a disk device
    stream,   // a terminal, a socket, a console, the null device: never read back
  };
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  // What an overlay's view of a file copied up from its lower layer shares
  // with the upper file, whose index is another: its size and the times of
  // its last changes, in nanoseconds.
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  std::int64_t changed = 0;
  bool overlay = false;  // on an overlay, which may show another volume's file
  Kind kind = Kind::regular;
  // Windows cannot always tell the volume of a handle that the parent
  // opened; such a file is known by its index alone.
  bool volume_known = true;
  bool operator==(const FileId&) const = default;
};

// What a name or a descriptor leads to.
struct Target {
  enum class Is : unsigned char {
    nothing,  // no such file, a chain of links that ends nowhere, a closed descriptor
    file,     // the file id
    doubt,    // there may be a file, but it could not be reached or identified
  };
  Is is = Is::doubt;
  FileId id;  // for a file only
};
inline constexpr Target kNoFile{Target::Is::nothing, {}};
inline constexpr Target kDoubt{Target::Is::doubt, {}};
inline constexpr Target file_target(const FileId& id) { return {Target::Is::file, id}; }

// What a look at a name found, before anything is opened by it.
struct NameLook {
  // What the whole name leads to, as the system resolves it.
  Target target = kDoubt;
  // How it leads there: the name's last component, or the chain of links
  // that it starts, ends in the system's link to an open descriptor
  // (/proc/PID/fd/N, whatever leads to it) or in an ordinary entry.
  enum class Via : unsigned char {
    name,              // an ordinary entry: the file by a name of its own
    own_descriptor,    // the link of this process's descriptor
    other_descriptor,  // the link of another process's descriptor
    doubt,             // could not be told
    unlooked,          // the platform does not look names up (Windows)
  };
  Via via = Via::doubt;
  int descriptor = -1;  // for own_descriptor
  // The descriptor that the name stands for as it is written
  // (/dev/stdin, /dev/fd/3), -1 for any other: what it is where the name
  // leads nowhere, as without /proc.
  int literal = -1;
};

// The descriptors 0, 1 and 2 that the run filled at its start because they
// were closed, each in its place, -1 for one that was open: the run's own,
// never descriptors the process was given.
using FilledStreams = std::array<int, 3>;

// One of the process's descriptors, as it stands.
struct DescriptorFacts {
  int number = -1;
  // nothing when it is not open; doubt when its file or its mode could not
  // be had.
  Target target = kDoubt;
  bool readable = false;
  bool writable = false;
  bool appends = false;
  bool filled = false;  // filled at the start: no descriptor the process was given
};

// The descriptors that the process was given on one file: those whose
// file may be that file, or could not be identified.
struct GivenOnFile {
  static constexpr std::size_t kMost = 16;
  std::array<DescriptorFacts, kMost> list{};
  std::size_t count = 0;
  // Every open descriptor was looked at; false when the listing could not
  // be had or held more than kMost.
  bool complete = false;
};

// An opening of a name for reading or writing, where it was made.
struct Opening {
  bool made = false;
  int descriptor = -1;
  // What was opened; nothing or doubt where the opening failed, as the
  // failure tells.
  Target target = kDoubt;
};
