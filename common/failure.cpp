#include "failure.h"

#include "file_decision.h"
#include "platform.h"

int fail(std::string_view message, const Target& input, const FilledStreams& filled) {
  for (const int stream : {kStandardOutput, kStandardError}) {
    if (may_take_message(descriptor_facts(stream, filled), input) && write_all(stream, message)) {
      break;
    }
  }
  return 1;
}
