// How a run fails: one message on standard output and status 1, never a
// signal, and never a message written into the run's own input.
#pragma once

#include <optional>
#include <string_view>

#include "platform.h"

// Prints message on standard output, unless standard output may be input,
// the run's input file; the status a failed run ends with, 1, which main
// returns.
int fail(std::string_view message, const std::optional<FileId>& input = {});

// Whether output, the file of an open descriptor (empty when that cannot
// be told), may be input's own file, which a message must not go into:
// output is a regular file, or one that cannot be identified, and input a
// regular file that may be the same, or one that could not be identified.
bool may_be_input(const std::optional<FileId>& output, const std::optional<FileId>& input);
