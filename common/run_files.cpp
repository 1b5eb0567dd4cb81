#include "run_files.h"

namespace {

// What a name leads to, before anything is opened: one of the process's
// descriptors, or a file found by its name.
struct NamedFile {
  DescriptorName descriptor;
  FoundFile found;
};

NamedFile look_up(const char* path) {
  const DescriptorName descriptor = descriptor_named(path);
  switch (descriptor.kind) {
    case DescriptorName::Kind::descriptor: {
      const std::optional<FileId> id = file_id(descriptor.descriptor);
      if (!id) return {descriptor, {FoundFile::Kind::none, {}}};
      if (id->volume == kStreamVolume) return {descriptor, {FoundFile::Kind::stream, {}}};
      return {descriptor, {FoundFile::Kind::file, *id}};
    }
    case DescriptorName::Kind::unknown:
      return {descriptor, {FoundFile::Kind::unknown, {}}};
    case DescriptorName::Kind::none:
      break;
  }
  return {descriptor, find_file(path)};
}

// A descriptor's name stands for that descriptor as it is, with its mode
// and position; any other name is opened.
int open_named(const char* path, const NamedFile& named, int (*open_file)(const char*)) {
  if (named.descriptor.kind == DescriptorName::Kind::descriptor) {
    return duplicate_descriptor(named.descriptor.descriptor);
  }
  return open_file(path);
}

}  // namespace

RunFiles open_run_files(const char* input_path, const char* output_path) {
  RunFiles files;
  // The names are compared before anything is opened: an input that
  // cannot be opened, or whose opening would wait for a writer (a FIFO),
  // is then still never emptied as the output. An input that may be there
  // but cannot be looked up may be the output under another name, so
  // nothing is touched at all.
  const NamedFile input_name = look_up(input_path);
  const NamedFile output_name = look_up(output_path);
  if (input_name.found.kind == FoundFile::Kind::unknown ||
      output_name.descriptor.kind == DescriptorName::Kind::unknown) {
    return files;
  }
  if (input_name.found.kind == FoundFile::Kind::file) {
    files.input_id = input_name.found.id;
    if (output_name.found.kind == FoundFile::Kind::file &&
        output_name.found.id == input_name.found.id) {
      return files;
    }
  }

  // The output is opened without being emptied, and compared with the
  // input again as open files, in case a name has changed in between.
  const int input = open_named(input_path, input_name, open_input);
  if (input >= 0) files.input_id = file_id(input);
  const int output = open_named(output_path, output_name, open_output);
  const std::optional<FileId> output_id = output >= 0 ? file_id(output) : std::nullopt;
  // Without an id, the input is another file only when it was not opened:
  // there is no such file, or it is a pipe that the output cannot be.
  const bool other_files =
      output_id && (files.input_id ? *files.input_id != *output_id : input < 0);
  const bool output_ready =
      other_files &&
      (output_name.descriptor.kind == DescriptorName::Kind::descriptor || empty_if_regular(output));
  if (output_ready && input >= 0) {
    files.input = input;
    files.output = output;
    files.input_shared = input_name.descriptor.kind == DescriptorName::Kind::descriptor;
    return files;
  }
  if (input >= 0) close_descriptor(input);
  if (output >= 0) close_descriptor(output);
  return files;
}

bool close_run_files(const RunFiles& files, const Input& input, Output& output) {
  if (files.input_shared && !input.failed()) move_back(files.input, input.unread());
  close_descriptor(files.input);
  const bool written = output.flush();
  return close_descriptor(files.output) && written;
}
