// What differs between POSIX and Windows, behind one interface that
// platform-posix.cpp and platform-win32.cpp each implement: files are C
// runtime descriptors on both, read as raw bytes, and the output stream
// has the platform's text line ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>

// The identity of a file, whichever name or link leads to it.
struct FileId {
  std::uint64_t volume;
  std::uint64_t index;
  bool operator==(const FileId&) const = default;
};

// The file that path names, following links; empty when there is none.
std::optional<FileId> file_id(const char* path);
// The file that an open descriptor reads or writes; empty when it cannot
// be told.
std::optional<FileId> file_id(int descriptor);

// Opens path for reading, every byte as it is (no line-end or end-of-file
// translation); -1 when it cannot be opened.
int open_input(const char* path);
// Opens path for writing in text mode, creating it (read and write for
// everyone, less the umask) but not emptying it; -1 when it cannot.
int open_output(const char* path);
// Empties the file if it is a regular one; a device or a pipe is left as
// it is. False when a regular file cannot be emptied.
bool empty_if_regular(int descriptor);
// A stdio stream that writes to descriptor, which it then owns; null when
// none can be made.
std::FILE* output_stream(int descriptor);
void close_descriptor(int descriptor);

// Reads what descriptor has ready, up to size bytes, into buffer, waiting
// only while it has nothing: the count, 0 at the end, -1 after an error.
std::ptrdiff_t read_some(int descriptor, char* buffer, std::size_t size);

// A write past the file-size limit, or into a pipe that nobody reads any
// more, fails like any other write instead of ending the process by a
// signal.
void let_failed_writes_return();
