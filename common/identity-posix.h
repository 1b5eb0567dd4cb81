// A file's identity from what the system says of it, for the POSIX
// platform files.
#pragma once

#include <sys/stat.h>

#include <optional>

#include "file_facts.h"

// The identity of descriptor's file, which fstat() described as file.
FileId id_of(int descriptor, const struct stat& file);

// Whether descriptor is open on the proc file system, whose fd
// directories hold the system's own links to open descriptors; empty
// where that cannot be told.
std::optional<bool> on_procfs(int descriptor);
