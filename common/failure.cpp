#include "failure.h"

#include <cstdlib>

namespace {

// A message into the input's own file would become part of it. Only a
// regular file keeps what is written to it, and one whose identity cannot
// be read may be the input.
bool may_be_input(int descriptor, const std::optional<FileId>& input) {
  if (!input || !input->regular) return false;
  const std::optional<FileId> file = file_id(descriptor);
  return !file || *file == *input;
}

}  // namespace

void fail(std::string_view message, const std::optional<FileId>& input) {
  if (!may_be_input(kStandardOutput, input)) write_all(kStandardOutput, message);
  std::exit(1);
}
