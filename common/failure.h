// How a run fails: one message on standard output and status 1, never a
// signal, and never a message written into the run's own input.
#pragma once

#include <string_view>

#include "platform.h"

// Prints message on standard output and ends the process with status 1.
[[noreturn]] void fail(std::string_view message);

// Makes the limits of the process end a run like any other failure: a
// write past the file-size limit or into a pipe without a reader fails
// instead of raising a signal. The first thing a run does.
void fail_at_limits();

// From now on, a message is not written when standard output is this
// file, the run's input.
void keep_messages_out_of(const FileId& input);
