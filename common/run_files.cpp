#include "run_files.h"

#include "failure.h"
#include "platform.h"

namespace {

// A name such as /dev/stdout stands for that descriptor as it is, with
// its mode and position; any other name is opened.
int open_named(const char* path, int (*open_file)(const char*)) {
  const std::optional<int> descriptor = named_descriptor(path);
  return descriptor ? duplicate_descriptor(*descriptor) : open_file(path);
}

}  // namespace

std::optional<RunFiles> open_run_files(const char* input_path, const char* output_path) {
  // The names are compared before anything is opened: an input that
  // cannot be opened, or whose opening would wait for a writer (a FIFO),
  // is then still never emptied as the output. An input that may be there
  // but cannot be looked up may be the output under another name, so
  // nothing is touched at all.
  const FoundFile named_input = find_file(input_path);
  if (named_input.kind == FoundFile::Kind::unknown) return std::nullopt;
  if (named_input.kind == FoundFile::Kind::file) {
    keep_messages_out_of(named_input.id);
    const FoundFile named_output = find_file(output_path);
    if (named_output.kind == FoundFile::Kind::file && named_output.id == named_input.id) {
      return std::nullopt;
    }
  }

  // The output is opened without being emptied, and compared with the
  // input again as open files, in case a name has changed in between.
  const int input = open_named(input_path, open_input);
  std::optional<FileId> input_id;
  if (input >= 0) {
    input_id = file_id(input);
  } else if (named_input.kind == FoundFile::Kind::file) {
    input_id = named_input.id;
  }
  if (input_id) keep_messages_out_of(*input_id);
  const int output = open_named(output_path, open_output);
  const std::optional<FileId> output_id = output >= 0 ? file_id(output) : std::nullopt;
  // Without an id, the input is another file only when it was not opened:
  // there is no such file, or it is a pipe that the output cannot be.
  const bool other_files = output_id && (input_id ? *input_id != *output_id : input < 0);
  const bool emptied = other_files && (named_descriptor(output_path) || empty_if_regular(output));
  if (emptied && input >= 0) return RunFiles{input, output};
  if (input >= 0) close_descriptor(input);
  if (output >= 0) close_descriptor(output);
  return std::nullopt;
}
