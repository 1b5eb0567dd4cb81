#include "run_files.h"

#include <algorithm>
#include <array>

namespace {

// The input as it was opened: its descriptor, -1 when there is none, and
// its file where it is known.
struct InputFile {
  int descriptor;
  std::optional<FileId> id;
  bool shared;
};

// A descriptor closed at the start leads to no file; one that cannot be
// read leaves its file known.
InputFile read_given(const std::optional<GivenDescriptor>& given) {
  if (!given) return {-1, std::nullopt, false};
  const std::optional<FileId> id = file_id(given->descriptor);
  if (!given->readable) return {-1, id, false};
  return {given->descriptor, id, true};
}

// Whether id is the file of a descriptor that was closed at the start.
bool filled_with(const FileId& id, const FilledStreams& filled) {
  return std::any_of(filled.begin(), filled.end(), [&](int descriptor) {
    const std::optional<FileId> file = descriptor < 0 ? std::nullopt : file_id(descriptor);
    return file && same_object(*file, id);
  });
}

// Whether found, the name's look, leads nowhere (nothing there) or was
// not had: a name of a descriptor as written is then that descriptor.
bool nowhere(const std::optional<FoundFile>& found) {
  return !found || found->kind == FoundFile::Kind::none;
}

// The descriptor whose link the name of found is, where it is known and
// that descriptor's file is still id.
std::optional<int> named_descriptor(const std::optional<FoundFile>& found, const FileId& id) {
  if (!found || !found->by_descriptor || !found->descriptor) return std::nullopt;
  const std::optional<FileId> file = file_id(*found->descriptor);
  if (!file || !same_object(*file, id)) return std::nullopt;
  return found->descriptor;
}

// A name that leads through a descriptor's link is that descriptor, read
// where it stands, where it is known which descriptor it is, and one that
// leads to a descriptor closed at the start leads to no file. Where it is
// not known, the name stands for a given descriptor whose file it leads
// to. Any other name is opened and read from its start.
InputFile open_input_file(const char* path, const std::optional<FoundFile>& found,
                          const FilledStreams& filled) {
  if (found && found->kind == FoundFile::Kind::none) return {-1, std::nullopt, false};
  if (found && found->kind == FoundFile::Kind::unknown) return {-1, kAnyFile, false};
  if (const std::optional<int> number = named_descriptor(found, found ? found->id : kAnyFile)) {
    return read_given(given_descriptor(*number, filled));
  }
  // The file of a descriptor closed at the start decides first: the null
  // device that fills one may be a given descriptor's file too.
  if (found && found->by_descriptor) {
    if (filled_with(found->id, filled)) return {-1, std::nullopt, false};
    if (const std::optional<GivenDescriptor> given = given_descriptor_of(found->id, true, filled)) {
      return read_given(given);
    }
  }
  const Opened opened = open_input(path);
  if (opened.descriptor >= 0) {
    return {opened.descriptor, file_id(opened.descriptor).value_or(kAnyFile), false};
  }
  if (found) return {-1, found->id, false};
  if (opened.failure == FoundFile::Kind::none) return {-1, std::nullopt, false};
  return {-1, kAnyFile, false};
}

struct OutputFile {
  int descriptor;  // -1 when the output is refused
  bool shared;
};
constexpr OutputFile kRefused{-1, false};

// The output by a name of descriptor number: written through it, where it
// stands, if the process was given it, it can be written and its file is
// not the input's; refused otherwise.
OutputFile write_through(int number, const std::optional<FileId>& input, std::span<const int> own) {
  const std::optional<GivenDescriptor> given = given_descriptor(number, own);
  const std::optional<FileId> id = given ? file_id(number) : std::nullopt;
  if (!id || !given->writable || (input && may_be_same_file(*id, *input))) return kRefused;
  return {number, true};
}

enum class Verdict { refuse, write_given, write_opened };

// What becomes of an output whose file is id, given a descriptor that the
// process was given on that file, if any: the input's is refused; a given
// descriptor's is written through that descriptor, or kept when it cannot
// be written (a stream, such as the null device, keeps nothing); any other
// file is written as opened.
Verdict judge(const FileId& id, const std::optional<FileId>& input,
              const std::optional<GivenDescriptor>& given, int& given_output) {
  if (input && may_be_same_file(id, *input)) return Verdict::refuse;
  if (given && given->writable) {
    given_output = given->descriptor;
    return Verdict::write_given;
  }
  return given && id.kind != FileId::Kind::stream ? Verdict::refuse : Verdict::write_opened;
}

OutputFile open_output_file(const char* path, const std::optional<FileId>& input, int input_own,
                            const FilledStreams& filled) {
  // The input's descriptor, the opened output's, and those filled at the
  // start.
  std::array<int, 5> own{input_own, -1, filled[0], filled[1], filled[2]};
  // A name that the shell takes for a descriptor is looked up first, so
  // that a descriptor's name is never opened: it is the descriptor that it
  // leads to, or, where it leads nowhere, the one it names as written.
  if (const std::optional<int> literal = descriptor_named(path)) {
    const std::optional<FoundFile> found = find_file(path);
    if (nowhere(found)) return write_through(*literal, input, own);
    if (const std::optional<int> number = named_descriptor(found, found->id)) {
      return write_through(*number, input, own);
    }
  }
  // What was opened decides. A name that cannot be opened (a given
  // socket's, or one the run may not open again) is looked up instead.
  int given_output = -1;
  const int opened = open_output(path).descriptor;
  if (opened < 0) {
    const std::optional<FoundFile> found = find_file(path);
    if (!found || found->kind != FoundFile::Kind::file) return kRefused;
    if (const std::optional<int> number = named_descriptor(found, found->id)) {
      return write_through(*number, input, own);
    }
    const std::optional<GivenDescriptor> given = given_descriptor_of(found->id, false, own);
    const bool written = judge(found->id, input, given, given_output) == Verdict::write_given;
    return written ? OutputFile{given_output, true} : kRefused;
  }
  own[1] = opened;
  const std::optional<FileId> id = file_id(opened);
  if (!id) {
    close_descriptor(opened);
    return kRefused;
  }
  // A file of a given descriptor, or of one closed at the start, may have
  // been named by a descriptor's link: the name is looked up to tell which
  // descriptor. Through such a link, one closed at the start leads to no
  // output, though the null device that fills it opens like any other.
  const std::optional<GivenDescriptor> given = given_descriptor_of(*id, false, own);
  const bool filled_file = filled_with(*id, filled);
  const std::optional<FoundFile> found =
      given || filled_file ? find_file(path) : std::optional<FoundFile>{};
  if (const std::optional<int> number = named_descriptor(found, *id)) {
    close_descriptor(opened);
    return write_through(*number, input, own);
  }
  const Verdict verdict = filled_file && found && found->by_descriptor
                              ? Verdict::refuse
                              : judge(*id, input, given, given_output);
  // A device, a FIFO, a terminal or a socket is written as it is.
  if (verdict == Verdict::write_opened &&
      (id->kind != FileId::Kind::regular || empty_file(opened))) {
    return {opened, false};
  }
  close_descriptor(opened);
  if (verdict == Verdict::write_given) return {given_output, true};
  return kRefused;
}

// Whether the input, a FIFO whose opening would wait for a writer, is the
// output too: refused before anything is opened.
bool one_fifo(const std::optional<FoundFile>& input, const char* output_path) {
  if (!input || input->kind != FoundFile::Kind::file || input->id.kind != FileId::Kind::other) {
    return false;
  }
  const std::optional<FoundFile> output = find_file(output_path);
  return output && output->kind == FoundFile::Kind::file && may_be_same_file(output->id, input->id);
}

}  // namespace

RunFiles open_run_files(const char* input_path, const char* output_path,
                        const FilledStreams& filled) {
  RunFiles files;
  // A name that the shell takes for a descriptor is that descriptor as
  // written only where it leads nowhere.
  const std::optional<FoundFile> found = find_file(input_path);
  const std::optional<int> input_number =
      nowhere(found) ? descriptor_named(input_path) : std::nullopt;
  if (one_fifo(found, output_path)) {
    files.input_id = found->id;
    return files;
  }
  const InputFile input = input_number ? read_given(given_descriptor(*input_number, filled))
                                       : open_input_file(input_path, found, filled);
  files.input_id = input.id;
  const int input_own = input.shared ? -1 : input.descriptor;
  // An input that could not be identified may be the output under another
  // name: nothing is touched.
  const OutputFile output =
      input.id == kAnyFile ? kRefused : open_output_file(output_path, input.id, input_own, filled);
  if (input.descriptor >= 0 && output.descriptor >= 0) {
    files.input = input.descriptor;
    files.output = output.descriptor;
    files.input_shared = input.shared;
    files.output_shared = output.shared;
    return files;
  }
  if (input_own >= 0) close_descriptor(input_own);
  if (output.descriptor >= 0 && !output.shared) close_descriptor(output.descriptor);
  return files;
}

bool close_run_files(const RunFiles& files, const Input& input, Output& output) {
  if (!files.input_shared) {
    close_descriptor(files.input);
  } else if (!input.failed()) {
    move_back(files.input, input.unread());
  }
  const bool written = output.flush();
  return (files.output_shared || close_descriptor(files.output)) && written;
}
