// How a run fails: one message and status 1, never a signal, and never a
// message written into the run's own input.
#pragma once

#include <string_view>

#include "file_facts.h"

// Prints message on standard output, or, where standard output may not
// take it or does not, on standard error; on neither where each may be
// input, the run's input file. The status a failed run ends with, 1,
// which main returns.
int fail(std::string_view message, const Target& input, const FilledStreams& filled);
