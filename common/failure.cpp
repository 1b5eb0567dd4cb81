/*
 * Offers the message to standard output, then to standard error; a write that fails partway makes
 * the next stream get the whole message again.
 */
#include "failure.h"

#include <algorithm>
#include <iterator>

#include "file_decision.h"
#include "platform.h"

int fail(std::string_view message, const Target& input, const FilledStreams& filled) {
  constexpr int kStreams[] = {kStandardOutput, kStandardError};
  // The first that may take it and does.
  static_cast<void>(std::any_of(std::begin(kStreams), std::end(kStreams), [&](int stream) {
    return may_take_message(descriptor_facts(stream, filled), input) && write_all(stream, message);
  }));
  return 1;
}
