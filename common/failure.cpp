/*
 * Prints a failed run's message only where it cannot land in the input file.
 */
#include "failure.h"

bool may_be_input(const std::optional<FileId>& output, const std::optional<FileId>& input) {
  if (!input || (input->kind != FileId::Kind::regular && input->kind != FileId::Kind::any)) {
    return false;
  }
  // An output that cannot be identified counts as the input, so the message is dropped.
  return !output || (output->kind == FileId::Kind::regular && may_be_same_file(*output, *input));
}

int fail(std::string_view message, const std::optional<FileId>& input) {
  if (!may_be_input(file_id(kStandardOutput), input)) write_all(kStandardOutput, message);
  return 1;
}
