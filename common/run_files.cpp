#include "run_files.h"

#include <array>

#include "file_decision.h"
#include "platform.h"

namespace {

using InputDo = InputDecision::Do;
using OutputDo = OutputDecision::Do;

// The input as decided: the names' looks first, then, where the decision
// asks for it, the opening by name.
InputDecision decide_on_input(InputFacts& facts, const char* path, const FilledStreams& filled) {
  facts.named = descriptor_facts(named_descriptor(facts.look), filled);
  const InputDecision decision = decide_input(facts);
  if (decision.what != InputDo::open_name) return decision;
  facts.opened = open_input(path);
  return decide_input(facts);
}

// The output as decided: its look first, then, where the decision asks
// for it, the opening by name and the given descriptors on the file that
// was opened (or looked at, where it could not be opened).
OutputDecision decide_on_output(OutputFacts& facts, const char* path, int input_own,
                                const FilledStreams& filled) {
  facts.named = descriptor_facts(named_descriptor(facts.look), filled);
  const OutputDecision decision = decide_output(facts);
  if (decision.what != OutputDo::open_name) return decision;
  facts.opened = open_output(path);
  // A name that leads elsewhere now than when it was looked at is looked
  // at again, and decided on as it is now.
  if (facts.opened.target.is == Target::Is::file &&
      !same_numbers(facts.look.target, facts.opened.target)) {
    facts.look = look_up(path);
    facts.named = descriptor_facts(named_descriptor(facts.look), filled);
  }
  const Target& file =
      facts.opened.target.is == Target::Is::file ? facts.opened.target : facts.look.target;
  if (file.is == Target::Is::file) {
    const std::array<int, 2> own{input_own, facts.opened.descriptor};
    facts.given = given_on(file, may_be_one_file, own, filled);
  }
  return decide_output(facts);
}

}  // namespace

RunFiles open_run_files(const char* input_path, const char* output_path,
                        const FilledStreams& filled) {
  RunFiles files;
  InputFacts in;
  in.look = look_up(input_path);
  in.output_look = look_up(output_path);
  const InputDecision input = decide_on_input(in, input_path, filled);
  files.input_file = input.file;
  const int input_own = in.opened.made ? in.opened.descriptor : -1;
  const bool reads = input.what == InputDo::read_descriptor || input.what == InputDo::read_opened;

  OutputFacts out;
  out.input = input.file;
  out.look = in.output_look;
  const OutputDecision output = input.what == InputDo::keep
                                    ? OutputDecision{OutputDo::refuse}
                                    : decide_on_output(out, output_path, input_own, filled);
  const int output_own = out.opened.made ? out.opened.descriptor : -1;
  bool writes = output.what == OutputDo::write_descriptor || output.what == OutputDo::write_opened;
  if (output.what == OutputDo::empty_opened) writes = empty_file(output_own);

  if (reads && writes) {
    files.input = input.what == InputDo::read_descriptor ? input.descriptor : input_own;
    files.input_shared = input.what == InputDo::read_descriptor;
    files.output_shared = output.what == OutputDo::write_descriptor;
    files.output = files.output_shared ? output.descriptor : output_own;
    // The opened files that the run does not use.
    if (files.input_shared && input_own >= 0) close_descriptor(input_own);
    if (files.output_shared && output_own >= 0) close_descriptor(output_own);
    return files;
  }
  if (input_own >= 0) close_descriptor(input_own);
  if (output_own >= 0) close_descriptor(output_own);
  return files;
}

bool close_run_files(const RunFiles& files, const Input& input, Output& output) {
  bool left = true;
  if (!files.input_shared) {
    close_descriptor(files.input);
  } else if (!input.failed()) {
    left = move_back(files.input, input.unread());
  }
  const bool written = output.flush();
  return (files.output_shared || close_descriptor(files.output)) && written && left;
}
