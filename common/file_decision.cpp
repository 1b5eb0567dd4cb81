// Worked example, `iconflip in.xbm log.txt >> log.txt`: the input's look
// finds in.xbm by its own name, so the decision asks for it to be opened
// and reads it from its start. The output's look finds log.txt by its own
// name, not the input's file; it is opened, and descriptor 1, given and
// appending, is on its file: the byte list is written through descriptor
// 1, after what the log holds, and log.txt is never emptied.
#include "file_decision.h"

namespace {

using Is = Target::Is;
using Via = NameLook::Via;

bool is_file(const Target& t) { return t.is == Is::file; }

InputDecision input(InputDecision::Do what, const Target& file, int descriptor = -1) {
  return {what, descriptor, file};
}

// The input by a name of descriptor d: read where it stands, if the
// process was given it, it reads, and it is still on the file looked at.
InputDecision read_named(const InputFacts& f) {
  const DescriptorFacts& d = f.named;
  if (d.filled || d.target.is == Is::nothing) return input(InputDecision::Do::nowhere, kNoFile);
  if (d.target.is == Is::doubt) return input(InputDecision::Do::keep, kDoubt);
  if (is_file(f.look.target) && !same_numbers(f.look.target, d.target)) {
    return input(InputDecision::Do::keep, kDoubt);
  }
  if (!d.readable) return input(InputDecision::Do::refuse, d.target);
  return input(InputDecision::Do::read_descriptor, d.target, d.number);
}

OutputDecision output(OutputDecision::Do what, int descriptor = -1) { return {what, descriptor}; }
constexpr OutputDecision kRefuse{OutputDecision::Do::refuse, -1};

// The output by a name of descriptor d: written through it, if the
// process was given it, it writes, it is not on the input's file and it
// is still on the file looked at.
OutputDecision write_named(const OutputFacts& f) {
  const DescriptorFacts& d = f.named;
  if (d.filled || !is_file(d.target) || !d.writable) return kRefuse;
  if (is_file(f.look.target) && !same_numbers(f.look.target, d.target)) return kRefuse;
  if (may_be_one_file(d.target, f.input)) return kRefuse;
  return output(OutputDecision::Do::write_descriptor, d.number);
}

// The given descriptors on one file: how many write it and how many do
// not, the one to write it through (the lowest that appends, so that
// nothing it holds is written over, else the lowest), and whether one may
// be on it or may not, which is a doubt: a descriptor is written through
// only where it surely is on the file.
struct OnFile {
  std::size_t writing = 0;
  std::size_t others = 0;
  int writer = -1;
  bool doubt = false;
};
OnFile on_file(const GivenOnFile& given, const Target& file) {
  OnFile on;
  int lowest = -1;
  int appending = -1;
  for (std::size_t i = 0; i < given.count; ++i) {
    const DescriptorFacts& d = given.list[i];
    if (d.filled || d.target.is == Is::nothing || !may_be_one_file(d.target, file)) continue;
    if (d.target.is == Is::doubt || sameness(d.target.id, file.id) != Sameness::same) {
      on.doubt = true;
    } else if (!d.writable) {
      ++on.others;
    } else {
      ++on.writing;
      if (lowest < 0 || d.number < lowest) lowest = d.number;
      if (d.appends && (appending < 0 || d.number < appending)) appending = d.number;
    }
  }
  on.writer = appending >= 0 ? appending : lowest;
  return on;
}

}  // namespace

Sameness sameness(const FileId& a, const FileId& b) {
  if (a.kind == FileId::Kind::stream || b.kind == FileId::Kind::stream) return Sameness::different;
  if (a.index == b.index) {
    return a.volume == b.volume || !a.volume_known || !b.volume_known ? Sameness::same
                                                                      : Sameness::maybe;
  }
  // An overlay's view of a file copied up from its lower layer shows the
  // lower file's index, and the upper file's size and times.
  const bool copied_up = a.volume != b.volume && (a.overlay || b.overlay) && a.size == b.size &&
                         a.modified == b.modified && a.changed == b.changed;
  return copied_up ? Sameness::maybe : Sameness::different;
}

bool same_numbers(const Target& a, const Target& b) {
  return is_file(a) && is_file(b) && a.id.volume == b.id.volume && a.id.index == b.id.index;
}

bool may_be_one_file(const Target& a, const Target& b) {
  if (a.is == Is::nothing || b.is == Is::nothing) return false;
  if (a.is == Is::doubt || b.is == Is::doubt) {
    // A stream is never another file, known or not.
    return !(is_file(a) && a.id.kind == FileId::Kind::stream) &&
           !(is_file(b) && b.id.kind == FileId::Kind::stream);
  }
  return sameness(a.id, b.id) != Sameness::different;
}

int named_descriptor(const NameLook& look) {
  if (look.via == Via::own_descriptor) return look.descriptor;
  return look.target.is == Is::nothing ? look.literal : -1;
}

InputDecision decide_input(const InputFacts& f) {
  if (named_descriptor(f.look) >= 0) return read_named(f);
  const Target& found = f.look.target;
  if (f.look.via != Via::unlooked) {
    if (found.is == Is::nothing) return input(InputDecision::Do::nowhere, kNoFile);
    if (f.look.via == Via::other_descriptor) return input(InputDecision::Do::refuse, found);
    // Where it is not known how the name leads to its file, the file is
    // known all the same.
    if (found.is == Is::doubt || f.look.via == Via::doubt) {
      return input(InputDecision::Do::keep, found);
    }
    // A FIFO that is the output too would wait for a writer for ever.
    if (found.id.kind == FileId::Kind::other && may_be_one_file(found, f.output_look.target)) {
      return input(InputDecision::Do::keep, found);
    }
  }
  if (!f.opened.made) return input(InputDecision::Do::open_name, found);
  const Target& opened = f.opened.target;
  if (opened.is == Is::nothing) return input(InputDecision::Do::nowhere, kNoFile);
  // A file looked at that cannot be opened (one the run may not read) is
  // the file looked at.
  if (f.opened.descriptor < 0 && is_file(found)) return input(InputDecision::Do::refuse, found);
  if (opened.is == Is::doubt || f.opened.descriptor < 0) {
    return input(InputDecision::Do::keep, kDoubt);
  }
  return input(InputDecision::Do::read_opened, opened, f.opened.descriptor);
}

OutputDecision decide_output(const OutputFacts& f) {
  if (f.input.is == Is::doubt) return kRefuse;
  if (named_descriptor(f.look) >= 0) return write_named(f);
  const Target& found = f.look.target;
  const bool looked = f.look.via != Via::unlooked;
  if (looked && (found.is == Is::doubt || f.look.via == Via::doubt ||
                 f.look.via == Via::other_descriptor || may_be_one_file(found, f.input))) {
    return kRefuse;
  }
  if (!f.opened.made) return output(OutputDecision::Do::open_name);
  // What was opened decides; a name that cannot be opened again (a file
  // the run may not write, though a given descriptor does) is the file
  // looked at, written only through such a descriptor.
  const bool opened = is_file(f.opened.target) && f.opened.descriptor >= 0;
  if (!opened && !is_file(found)) return kRefuse;
  const Target& file = opened ? f.opened.target : found;
  if (may_be_one_file(file, f.input) || !f.given.complete) return kRefuse;
  const OnFile given = on_file(f.given, file);
  if (given.doubt) return kRefuse;
  // A name that led elsewhere when looked at than the file opened, again
  // when looked at after the opening, is changing: it may have been the
  // link of any process's descriptor.
  if (opened && looked && !same_numbers(found, file)) return kRefuse;
  if (given.writing > 0) return output(OutputDecision::Do::write_descriptor, given.writer);
  // A given descriptor that cannot write keeps its file; but a terminal, a
  // socket or another character device by its own name is opened and
  // written by that name, and holds nothing to keep.
  if (!opened || (given.others > 0 && file.id.kind != FileId::Kind::stream)) return kRefuse;
  // Only a regular file keeps what is written, and is emptied first.
  return output(file.id.kind == FileId::Kind::regular ? OutputDecision::Do::empty_opened
                                                      : OutputDecision::Do::write_opened);
}

bool may_take_message(const DescriptorFacts& stream, const Target& input) {
  if (stream.filled || stream.target.is == Is::nothing) return false;
  const bool input_may_keep =
      input.is == Is::doubt || (is_file(input) && input.id.kind == FileId::Kind::regular);
  if (!input_may_keep) return true;
  if (stream.target.is == Is::doubt) return false;
  return stream.target.id.kind != FileId::Kind::regular || !may_be_one_file(stream.target, input);
}
