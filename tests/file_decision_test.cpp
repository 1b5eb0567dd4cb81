// The rules for a run's files, held by tables of facts and decisions: each
// row is what the platform layer would gather in one situation.
#include "file_decision.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>

namespace {

using Kind = FileId::Kind;
using Via = NameLook::Via;
using InDo = InputDecision::Do;
using OutDo = OutputDecision::Do;

// A file of size 100 changed at 7; the file() of another volume and index
// therefore shares them.
constexpr FileId file(std::uint64_t volume, std::uint64_t index, Kind kind = Kind::regular) {
  // Members not set here keep FileId's defaults; by_index and copied_up change volume_known and
  // overlay afterwards, on a copy.
  FileId id;
  id.volume = volume;
  id.index = index;
  // One size and one time for every file make the tables stricter: kIn and file(2, 99) agree in
  // all three numbers, and must still come out as different because neither is marked as an
  // overlay's.
  id.size = 100;
  id.modified = 7;
  id.changed = 7;
  // The kind changes the answers even where volume and index agree: a stream is different from
  // itself, while a regular file or a FIFO is the same as itself.
  id.kind = kind;
  return id;
}

// The input's file in most rows. The other constants on volume 1 differ from it by index alone, so
// 10 against 11 is surely another file, while kInOtherView, 10 on volume 2, only may be this one.
constexpr FileId kIn = file(1, 10);
// The input's index on another volume: the input in an overlay's other
// view of it, or another file that happens to have that index.
constexpr FileId kInOtherView = file(2, 10);
// Where an output's name usually leads. In rows that open kLog instead, it is the file of the
// first look, and the mismatch between the two is what gets the output refused.
constexpr FileId kOut = file(1, 11);
// A third file, usually one that a given descriptor is already open on, so that emptying it would
// lose what that descriptor's owner wrote.
constexpr FileId kLog = file(1, 12);
// Being a stream, it does not count as one file with itself, so a run may read from it and write
// to it: the row with this terminal as both input and output expects write_descriptor.
constexpr FileId kTerminal = file(1, 20, Kind::stream);
// Between the other two kinds: it has an identity, as a regular file has, so one FIFO as both
// input and output is noticed, but as an output it is written without being emptied.
constexpr FileId kFifo = file(1, 30, Kind::other);
// The same kind as the terminal. It is also what the filled() descriptors are on, so these rows
// must be told from a null device that the parent really gave.
constexpr FileId kNull = file(1, 40, Kind::stream);
// A file known by its index alone, as Windows may know a parent's handle.
FileId by_index(const FileId& id) {
  // Index, size, times and kind stay as they were, so the volume is the one thing missing.
  FileId known = id;
  known.volume = 0;
  // The flag is what counts, not the 0 above: kIn on volume 1 and by_index(kIn) on volume 0 are
  // expected to be the same, where a known volume 2 would give maybe.
  known.volume_known = false;
  return known;
}

// id with a size and times of change.
FileId sized(FileId id, std::uint64_t size, std::int64_t modified, std::int64_t changed) {
  // Works on its own copy of id, so a row can vary a shared constant. Against copied_up(kIn), a
  // size of 5 for 100, or a changed of 8 for 7, is each enough to turn maybe into different.
  id.size = size;
  id.modified = modified;
  id.changed = changed;
  return id;
}
// id as an overlay shows a file copied up from its lower layer: the lower
// file's index, the upper file's size and times.
FileId copied_up(FileId id) {
  // These are the numbers that file() gives, so copied_up(kIn) matches file(2, 99) in size and
  // times although the indexes, 10 and 99, and the volumes differ.
  id = sized(id, 100, 7, 7);
  // Without this mark the match in size and times counts for nothing: the same pair of files is
  // then expected to be different.
  id.overlay = true;
  return id;
}

// The last two members are descriptor numbers, -1 for none: first the one that the name was found
// to lead through, then the one that its spelling alone gives.
NameLook by_name(const FileId& id) { return {file_target(id), Via::name, -1, -1}; }
// literal is for names such as /dev/stdin where nothing is found at the name itself. With 0 and a
// reader(0, kIn) the input is read from descriptor 0; with 5 and closed(5) it leads nowhere.
NameLook nowhere_named(int literal = -1) { return {kNoFile, Via::name, -1, literal}; }
// Neither the file nor the way to it is known. The tables expect no opening after this look: an
// input gives keep, an output refuse.
NameLook doubtful_look() { return {kDoubt, Via::doubt, -1, -1}; }
// id is the file seen at the look. It is compared with what the descriptor's own facts say later,
// and if the two differ the descriptor is not used.
NameLook through_descriptor(int number, const FileId& id) {
  return {file_target(id), Via::own_descriptor, number, -1};
}
// The number stays -1 because it would be a number in the other process, of no use in this one.
// Knowing the file does not help: input and output are both refused.
NameLook through_other_process(const FileId& id) {
  return {file_target(id), Via::other_descriptor, -1, -1};
}
// Unlike doubtful_look, the file is known here and just the way to it is not, so an input decision
// can still name the file that has to be protected.
NameLook way_unknown(const FileId& id) { return {file_target(id), Via::doubt, -1, -1}; }
// kNoFile means here that nobody looked, not that nothing is there. Via::unlooked makes the
// difference: the decision is open_name, where nowhere_named() gives an input nowhere.
NameLook unlooked() { return {kNoFile, Via::unlooked, -1, -1}; }

// For names that do not lead to a descriptor, so there is no number to describe.
DescriptorFacts none_named() { return {-1, kNoFile}; }
// The four flags say, in this order: reads, writes, appends, was filled at the start. The helpers
// below set the same four by position, so a change of their order in DescriptorFacts has to be
// made in all of them.
DescriptorFacts reader(int number, const FileId& id) {
  return {number, file_target(id), true, false, false, false};
}
// appends decides between several writers on one file: one that appends goes before one that does
// not, and the lowest number goes first among equals.
DescriptorFacts writer(int number, const FileId& id, bool appends = false) {
  return {number, file_target(id), false, true, appends, false};
}
// Does not append, so read_writer(3, kLog) loses to writer(4, kLog, true) despite its lower
// number.
DescriptorFacts read_writer(int number, const FileId& id) {
  return {number, file_target(id), true, true, false, false};
}
// Has a number, unlike none_named(), but no file: the name did lead to a descriptor, and that
// descriptor is not open.
DescriptorFacts closed(int number) { return {number, kNoFile}; }
// Reads and writes like any other, so the last flag alone marks it as closed when the run began.
// It has to win over the others: as an input it leads nowhere, as an output it is refused.
DescriptorFacts filled(int number, const FileId& id) {
  return {number, file_target(id), true, true, false, true};
}
// kDoubt rather than kNoFile: the descriptor may be open on any file, so one of these among the
// given ones is enough to refuse an output that would otherwise be emptied.
DescriptorFacts undescribed(int number) { return {number, kDoubt}; }

// No attempt has been made yet, which is how a decision can come out as open_name. The same facts
// with opened(3, kIn) in its place then give read_opened.
Opening not_opened() { return {}; }
// id is the file that was really opened, which may be another than the look found. An input
// follows the opened file; an output is refused when the two differ.
Opening opened(int descriptor, const FileId& id) { return {true, descriptor, file_target(id)}; }
// Tried, as the true says, but without a descriptor. With kNoFile as the reason an input leads
// nowhere; with kDoubt the file may exist, so the input is refused or kept instead.
Opening not_opening(const Target& why) { return {true, -1, why}; }

// The given descriptors that are, or may be, on the output's file. complete is false when some
// could not be listed, so that an empty list no longer proves that there are none.
GivenOnFile given(std::initializer_list<DescriptorFacts> list, bool complete = true) {
  GivenOnFile on;
  // Keeps the order of the row, which some rows depend on: writer(6, kLog) before writer(3, kLog)
  // must still choose 3, so taking the first in the list would fail.
  for (const DescriptorFacts& d : list) on.list[on.count++] = d;
  // With an empty list this flag alone turns the answer for kOut from empty_opened into refuse.
  on.complete = complete;
  return on;
}

// Ids are compared only when both targets are files, as the other two states name none. This asks
// for equal ids and not for sameness(), which calls a terminal different from itself and has a
// third answer, maybe.
bool same_target(const Target& a, const Target& b) {
  return a.is == b.is && (a.is != Target::Is::file || a.id == b.id);
}

// An equal index settles it on one volume, or when a volume is not known; on two known volumes it
// gives maybe. An overlay's copied-up file may also match by size and times, but only across
// volumes: copied_up(kIn) and copied_up(file(1, 99)) are on one volume, so their indexes, 10 and
// 99, make them different.
TEST(Sameness, OneIndexOnOneVolumeIsOneFileOnTwoItMayBe) {
  const struct {
    std::string_view name;
    FileId a;
    FileId b;
    // Expected for both orders of a and b, so each pair is listed once.
    Sameness is;
  } cases[] = {
      {"one file", kIn, kIn, Sameness::same},
      {"another index", kIn, kOut, Sameness::different},
      {"its index on another volume", kIn, kInOtherView, Sameness::maybe},
      {"its index, the volume not known", kIn, by_index(kIn), Sameness::same},
      {"another index, the volume not known", kIn, by_index(kOut), Sameness::different},
      {"a terminal with itself", kTerminal, kTerminal, Sameness::different},
      {"a terminal and a file of its index", kTerminal, file(1, 20), Sameness::different},
      {"one FIFO", kFifo, kFifo, Sameness::same},
      {"an overlay's view of a file copied up, the upper file", copied_up(kIn), file(2, 99),
       Sameness::maybe},
      {"the same, another size", copied_up(kIn), sized(file(2, 99), 5, 7, 7), Sameness::different},
      {"the same, another time of change", copied_up(kIn), sized(file(2, 99), 100, 7, 8),
       Sameness::different},
      {"one size and times on two volumes, neither an overlay", sized(kIn, 100, 7, 7), file(2, 99),
       Sameness::different},
      {"one size and times on one overlay", copied_up(kIn), copied_up(file(1, 99)),
       Sameness::different},
  };
  // The checks do not stop at a failure, so one run reports every row that is wrong, by its name.
  for (const auto& c : cases) {
    EXPECT_EQ(sameness(c.a, c.b), c.is) << c.name;
    // Several pairs are lopsided, with the overlay mark or the unknown volume on one side only. A
    // rule that looked at just its first argument would pass the check above and fail here.
    EXPECT_EQ(sameness(c.b, c.a), c.is) << c.name << ", the other way";
  }
  // may_be_one_file works on targets and gives yes or no, so whatever is not surely different has
  // to count as yes: a doubt against a regular file, and on the next line a maybe.
  EXPECT_TRUE(may_be_one_file(kDoubt, file_target(kIn)));
  EXPECT_TRUE(may_be_one_file(file_target(kInOtherView), file_target(kIn)));
  // A doubt does not reach as far as a terminal, which is not one file even with itself.
  EXPECT_FALSE(may_be_one_file(kDoubt, file_target(kTerminal)));
  // Where there is no file there is nothing to share, whatever the other target may turn out to
  // be.
  EXPECT_FALSE(may_be_one_file(kNoFile, kDoubt));
}

// The same facts are judged before and after the opening, so open_name is a step on the way and
// the other answers are final. A FIFO that is also the output is kept without being opened, while
// a regular file in that place is opened and left for the output's decision to refuse.
TEST(DecideInput, ReadsWhatTheNameLeadsToAndKeepsEverythingOnADoubt) {
  const Target in = file_target(kIn);
  const struct {
    std::string_view name;
    // In order: the look at the input's name, the look at the output's name, the descriptor that
    // the input's name leads to, and the opening.
    InputFacts facts;
    InDo what;
    // Set for read_opened and read_descriptor, -1 for the rest.
    int descriptor;
    // What the run must take the input to be from then on. It matters for refused inputs too: one
    // that may not be read still gives in, and after a kDoubt the output is refused, while after
    // kNoFile it may be emptied.
    Target file;
  } cases[] = {
      {"a name of its own, before it is opened",
       {by_name(kIn), nowhere_named(), none_named(), not_opened()},
       InDo::open_name,
       -1,
       in},
      {"a name of its own, opened",
       {by_name(kIn), nowhere_named(), none_named(), opened(3, kIn)},
       InDo::read_opened,
       3,
       in},
      {"the file opened is another than the one looked at",
       {by_name(kIn), nowhere_named(), none_named(), opened(3, kLog)},
       InDo::read_opened,
       3,
       file_target(kLog)},
      {"no such file",
       {nowhere_named(), nowhere_named(), none_named(), not_opened()},
       InDo::nowhere,
       -1,
       kNoFile},
      {"gone by the time it is opened",
       {by_name(kIn), nowhere_named(), none_named(), not_opening(kNoFile)},
       InDo::nowhere,
       -1,
       kNoFile},
      {"it may not be read",
       {by_name(kIn), nowhere_named(), none_named(), not_opening(kDoubt)},
       InDo::refuse,
       -1,
       in},
      {"opened but not identified",
       {by_name(kIn), nowhere_named(), none_named(), {true, 3, kDoubt}},
       InDo::keep,
       -1,
       kDoubt},
      {"a directory on the way may not be searched",
       {doubtful_look(), nowhere_named(), none_named(), not_opened()},
       InDo::keep,
       -1,
       kDoubt},
      {"how the name ends cannot be told",
       {way_unknown(kIn), nowhere_named(), none_named(), not_opened()},
       InDo::keep,
       -1,
       in},
      {"another process's descriptor",
       {through_other_process(kIn), nowhere_named(), none_named(), not_opened()},
       InDo::refuse,
       -1,
       in},
      {"standard input, given and reading",
       {through_descriptor(0, kIn), nowhere_named(), reader(0, kIn), not_opened()},
       InDo::read_descriptor,
       0,
       in},
      {"a descriptor that reads and writes",
       {through_descriptor(3, kIn), nowhere_named(), read_writer(3, kIn), not_opened()},
       InDo::read_descriptor,
       3,
       in},
      {"a descriptor that only writes",
       {through_descriptor(3, kIn), nowhere_named(), writer(3, kIn), not_opened()},
       InDo::refuse,
       -1,
       in},
      {"a descriptor closed at the start",
       {through_descriptor(0, kNull), nowhere_named(), filled(0, kNull), not_opened()},
       InDo::nowhere,
       -1,
       kNoFile},
      {"a descriptor closed since the look",
       {through_descriptor(4, kIn), nowhere_named(), closed(4), not_opened()},
       InDo::nowhere,
       -1,
       kNoFile},
      {"a descriptor on another file since the look",
       {through_descriptor(4, kIn), nowhere_named(), reader(4, kLog), not_opened()},
       InDo::keep,
       -1,
       kDoubt},
      {"a descriptor the system does not describe",
       {through_descriptor(4, kIn), nowhere_named(), undescribed(4), not_opened()},
       InDo::keep,
       -1,
       kDoubt},
      {"/dev/stdin without /proc",
       {nowhere_named(0), nowhere_named(), reader(0, kIn), not_opened()},
       InDo::read_descriptor,
       0,
       in},
      {"/dev/fd/5 without /proc, 5 not open",
       {nowhere_named(5), nowhere_named(), closed(5), not_opened()},
       InDo::nowhere,
       -1,
       kNoFile},
      {"a FIFO that is the output too",
       {by_name(kFifo), by_name(kFifo), none_named(), not_opened()},
       InDo::keep,
       -1,
       file_target(kFifo)},
      {"a FIFO and another output",
       {by_name(kFifo), by_name(kOut), none_named(), not_opened()},
       InDo::open_name,
       -1,
       file_target(kFifo)},
      {"a regular file that is the output too is opened, and the output judged",
       {by_name(kIn), by_name(kIn), none_named(), not_opened()},
       InDo::open_name,
       -1,
       in},
      {"not looked at, as on Windows",
       {unlooked(), unlooked(), none_named(), not_opened()},
       InDo::open_name,
       -1,
       kNoFile},
      {"not looked at, opened",
       {unlooked(), unlooked(), none_named(), opened(3, kIn)},
       InDo::read_opened,
       3,
       in},
      {"not looked at, not there",
       {unlooked(), unlooked(), none_named(), not_opening(kNoFile)},
       InDo::nowhere,
       -1,
       kNoFile},
      {"not looked at, not opened for another reason",
       {unlooked(), unlooked(), none_named(), not_opening(kDoubt)},
       InDo::keep,
       -1,
       kDoubt},
  };
  for (const auto& c : cases) {
    const InputDecision decision = decide_input(c.facts);
    EXPECT_EQ(decision.what, c.what) << c.name;
    // Tells a right choice with a wrong number apart: reading descriptor 0 and reading descriptor
    // 3 are both read_descriptor.
    EXPECT_EQ(decision.descriptor, c.descriptor) << c.name;
    // Goes through same_target so that the id is left out where the target is no file; the name of
    // the row is all that a failure shows of it.
    EXPECT_TRUE(same_target(decision.file, c.file)) << c.name;
  }
}

// Before the opening an output is refused or gets open_name. Once opened, a regular file that no
// given descriptor may be on is emptied, and a device or FIFO is written as it is. A file that a
// given descriptor writes is written through that descriptor, provided that the look and the
// opening agree on the file; a possible match with the input, or a descriptor that only may be on
// the file, means refuse.
TEST(DecideOutput, NeverEmptiesTheInputOrAGivenDescriptorsFileAndKeepsItOnADoubt) {
  const Target in = file_target(kIn);
  const struct {
    std::string_view name;
    // In order: the input's file, the look at the output's name, the descriptor that this name
    // leads to, the opening, and the given descriptors on the file.
    OutputFacts facts;
    OutDo what;
    // Set for write_descriptor alone. Unlike the input's read_opened, empty_opened and
    // write_opened leave it at -1, although the opening in the facts has a number such as 4.
    int descriptor;
  } cases[] = {
      // By a name of its own.
      {"a new file, before it is opened",
       {in, nowhere_named(), none_named(), not_opened(), {}},
       OutDo::open_name,
       -1},
      {"a new file",
       {in, by_name(kOut), none_named(), opened(4, kOut), given({})},
       OutDo::empty_opened,
       -1},
      {"after an input that leads nowhere",
       {kNoFile, by_name(kOut), none_named(), opened(4, kOut), given({})},
       OutDo::empty_opened,
       -1},
      {"an old file",
       {in, by_name(kOut), none_named(), opened(4, kOut), given({})},
       OutDo::empty_opened,
       -1},
      {"a device",
       {in, by_name(kNull), none_named(), opened(4, kNull), given({})},
       OutDo::write_opened,
       -1},
      {"a FIFO",
       {in, by_name(kFifo), none_named(), opened(4, kFifo), given({})},
       OutDo::write_opened,
       -1},
      {"the input, as looked at",
       {in, by_name(kIn), none_named(), not_opened(), {}},
       OutDo::refuse,
       -1},
      {"the input, in another view of it",
       {in, by_name(kInOtherView), none_named(), not_opened(), {}},
       OutDo::refuse,
       -1},
      {"the input, once opened",
       {in, by_name(kOut), none_named(), opened(4, kIn), given({})},
       OutDo::refuse,
       -1},
      {"the input's index on another volume, once opened",
       {in, by_name(kOut), none_named(), opened(4, kInOtherView), given({})},
       OutDo::refuse,
       -1},
      {"after an input that may be any file",
       {kDoubt, by_name(kOut), none_named(), not_opened(), {}},
       OutDo::refuse,
       -1},
      {"opened but not identified, after an input that leads nowhere",
       {kNoFile, nowhere_named(), none_named(), {true, 4, kDoubt}, given({})},
       OutDo::refuse,
       -1},
      {"opened but not identified",
       {in, by_name(kOut), none_named(), {true, 4, kDoubt}, {}},
       OutDo::refuse,
       -1},
      {"cannot be created",
       {in, nowhere_named(), none_named(), not_opening(kDoubt), {}},
       OutDo::refuse,
       -1},
      // A given descriptor's file, by its own name.
      {"standard output's file, appended to",
       {in, by_name(kLog), none_named(), opened(4, kLog), given({writer(1, kLog, true)})},
       OutDo::write_descriptor,
       1},
      {"of two writers, the one that appends",
       {in, by_name(kLog), none_named(), opened(5, kLog),
        given({read_writer(3, kLog), writer(4, kLog, true)})},
       OutDo::write_descriptor,
       4},
      {"an appending writer listed before a lower one that does not",
       {in, by_name(kLog), none_named(), opened(5, kLog),
        given({writer(4, kLog, true), writer(3, kLog)})},
       OutDo::write_descriptor,
       4},
      {"of two appending writers, the lowest",
       {in, by_name(kLog), none_named(), opened(5, kLog),
        given({writer(6, kLog, true), writer(4, kLog, true)})},
       OutDo::write_descriptor,
       4},
      {"of two writers, neither appending, the lowest",
       {in, by_name(kLog), none_named(), opened(5, kLog),
        given({writer(6, kLog), writer(3, kLog)})},
       OutDo::write_descriptor,
       3},
      {"a reader and a writer: the writer",
       {in, by_name(kLog), none_named(), opened(5, kLog),
        given({reader(0, kLog), writer(1, kLog, true)})},
       OutDo::write_descriptor,
       1},
      {"only a reader",
       {in, by_name(kLog), none_named(), opened(5, kLog), given({reader(7, kLog)})},
       OutDo::refuse,
       -1},
      {"a FIFO that standard input reads",
       {in, by_name(kFifo), none_named(), opened(5, kFifo), given({reader(0, kFifo)})},
       OutDo::refuse,
       -1},
      {"a terminal that standard input reads",
       {in, by_name(kTerminal), none_named(), opened(5, kTerminal), given({reader(0, kTerminal)})},
       OutDo::write_opened,
       -1},
      // Another view of the output's file, or another file of its index:
      // written through, it might be the wrong file, and emptied, the
      // right one.
      {"a writer with the file's index on another volume",
       {in, by_name(kOut), none_named(), opened(5, kOut), given({writer(1, file(2, 11), true)})},
       OutDo::refuse,
       -1},
      {"a writer on the upper file of the output, a copy-up in an overlay",
       {in, by_name(copied_up(kOut)), none_named(), opened(5, copied_up(kOut)),
        given({writer(1, file(2, 99), true)})},
       OutDo::refuse,
       -1},
      {"that writer beside one surely on the file",
       {in, by_name(kOut), none_named(), opened(5, kOut),
        given({writer(1, kOut, true), writer(3, file(2, 11), true)})},
       OutDo::refuse,
       -1},
      {"a descriptor filled at the start is none given",
       {in, by_name(kNull), none_named(), opened(5, kNull), given({filled(0, kNull)})},
       OutDo::write_opened,
       -1},
      {"a descriptor not described",
       {in, by_name(kOut), none_named(), opened(5, kOut), given({undescribed(7)})},
       OutDo::refuse,
       -1},
      {"the descriptors could not all be listed",
       {in, by_name(kOut), none_named(), opened(5, kOut), given({}, false)},
       OutDo::refuse,
       -1},
      {"one it may not open again, written through a given writer",
       {in, by_name(kLog), none_named(), not_opening(kDoubt), given({writer(1, kLog, true)})},
       OutDo::write_descriptor,
       1},
      {"one it may not open again, no writer",
       {in, by_name(kLog), none_named(), not_opening(kDoubt), given({})},
       OutDo::refuse,
       -1},
      // Names that lead elsewhere when looked at (again, after the opening,
      // where the first look led elsewhere) than the file opened.
      {"now standard output's file, its only descriptor",
       {in, by_name(kOut), none_named(), opened(5, kLog), given({writer(1, kLog, true)})},
       OutDo::refuse,
       -1},
      {"not there when looked at, then standard output's file",
       {in, nowhere_named(), none_named(), opened(5, kLog), given({writer(1, kLog, true)})},
       OutDo::refuse,
       -1},
      {"now a file with a reader and a writer",
       {in, by_name(kOut), none_named(), opened(5, kLog),
        given({reader(0, kLog), writer(1, kLog, true)})},
       OutDo::refuse,
       -1},
      {"now a file with two writers",
       {in, by_name(kOut), none_named(), opened(5, kLog),
        given({writer(1, kLog, true), writer(2, kLog, true)})},
       OutDo::refuse,
       -1},
      {"now another file of no descriptor",
       {in, by_name(kOut), none_named(), opened(5, kLog), given({})},
       OutDo::refuse,
       -1},
      // Names of descriptors.
      {"standard output",
       {in, through_descriptor(1, kLog), writer(1, kLog, true), {}, {}},
       OutDo::write_descriptor,
       1},
      {"a descriptor that reads and writes",
       {in, through_descriptor(3, kLog), read_writer(3, kLog), {}, {}},
       OutDo::write_descriptor,
       3},
      {"a descriptor that only reads",
       {in, through_descriptor(0, kLog), reader(0, kLog), {}, {}},
       OutDo::refuse,
       -1},
      {"a descriptor on the input",
       {in, through_descriptor(1, kIn), writer(1, kIn), {}, {}},
       OutDo::refuse,
       -1},
      {"a descriptor on another view of the input",
       {in, through_descriptor(1, kInOtherView), writer(1, kInOtherView), {}, {}},
       OutDo::refuse,
       -1},
      {"a descriptor closed at the start",
       {in, through_descriptor(1, kNull), filled(1, kNull), {}, {}},
       OutDo::refuse,
       -1},
      {"a descriptor closed since the look",
       {in, through_descriptor(1, kLog), closed(1), {}, {}},
       OutDo::refuse,
       -1},
      {"a descriptor on another file since the look",
       {in, through_descriptor(1, kLog), writer(1, kOut), {}, {}},
       OutDo::refuse,
       -1},
      {"a descriptor not described",
       {in, through_descriptor(1, kLog), undescribed(1), {}, {}},
       OutDo::refuse,
       -1},
      {"a terminal",
       {in, through_descriptor(1, kTerminal), read_writer(1, kTerminal), {}, {}},
       OutDo::write_descriptor,
       1},
      {"a terminal that is the input too",
       {file_target(kTerminal),
        through_descriptor(1, kTerminal),
        read_writer(1, kTerminal),
        {},
        {}},
       OutDo::write_descriptor,
       1},
      {"/dev/stdout without /proc",
       {in, nowhere_named(1), writer(1, kLog), {}, {}},
       OutDo::write_descriptor,
       1},
      {"/dev/fd/7 without /proc, 7 not open",
       {in, nowhere_named(7), closed(7), {}, {}},
       OutDo::refuse,
       -1},
      {"another process's descriptor",
       {in, through_other_process(kLog), none_named(), not_opened(), {}},
       OutDo::refuse,
       -1},
      {"how the name ends cannot be told",
       {in, way_unknown(kOut), none_named(), not_opened(), {}},
       OutDo::refuse,
       -1},
      {"a directory on the way may not be searched",
       {in, doubtful_look(), none_named(), not_opened(), {}},
       OutDo::refuse,
       -1},
      // Not looked at, as on Windows.
      {"not looked at, before it is opened",
       {in, unlooked(), none_named(), not_opened(), {}},
       OutDo::open_name,
       -1},
      {"not looked at, a new file",
       {in, unlooked(), none_named(), opened(4, kOut), given({})},
       OutDo::empty_opened,
       -1},
      {"not looked at, the input",
       {in, unlooked(), none_named(), opened(4, kIn), given({})},
       OutDo::refuse,
       -1},
      {"not looked at, standard output's file known by its index",
       {in, unlooked(), none_named(), opened(4, kLog), given({writer(1, by_index(kLog))})},
       OutDo::write_descriptor,
       1},
      {"not looked at, a file standard input reads",
       {in, unlooked(), none_named(), opened(4, kLog), given({reader(0, kLog)})},
       OutDo::refuse,
       -1},
  };
  for (const auto& c : cases) {
    const OutputDecision decision = decide_output(c.facts);
    EXPECT_EQ(decision.what, c.what) << c.name;
    // The rows with several writers rest on this line: choosing 6 instead of 4 would still be
    // write_descriptor.
    EXPECT_EQ(decision.descriptor, c.descriptor) << c.name;
  }
}

// Decides whether a stream such as standard output may carry the run's messages without adding
// them to the input's file. Only a regular file can be spoiled that way, so a FIFO takes messages
// even when it is the input, although sameness() calls it one file with itself.
TEST(MayTakeMessage, NoStreamClosedAtTheStartAndNoFileThatMayBeTheInput) {
  const Target in = file_target(kIn);
  const struct {
    std::string_view name;
    DescriptorFacts stream;
    // kNoFile leaves nothing to protect, so even a stream that is not described takes messages.
    // kDoubt could be any regular file, so kLog is turned down while a terminal and a FIFO are
    // not.
    Target input;
    // A maybe counts against the stream: index 10 on volume 2 gives false when the input is index
    // 10 on volume 1.
    bool takes;
  } cases[] = {
      {"another file", writer(1, kLog), in, true},
      {"the input itself", writer(1, kIn), in, false},
      {"the input's index on another volume", writer(1, kInOtherView), in, false},
      {"the input's index, the volume not known", writer(1, by_index(kIn)), in, false},
      {"a stream not described, a regular input", undescribed(1), in, false},
      {"a stream not described, a FIFO input", undescribed(1), file_target(kFifo), true},
      {"a stream not described, no input", undescribed(1), kNoFile, true},
      {"a terminal", writer(1, kTerminal), in, true},
      {"a FIFO that is the input too", writer(1, kFifo), file_target(kFifo), true},
      {"an input that may be any file, another regular file", writer(1, kLog), kDoubt, false},
      {"an input that may be any file, a terminal", writer(1, kTerminal), kDoubt, true},
      {"an input that may be any file, a FIFO", writer(1, kFifo), kDoubt, true},
      {"closed at the start", filled(1, kNull), in, false},
      {"closed", closed(1), kNoFile, false},
  };
  for (const auto& c : cases) EXPECT_EQ(may_take_message(c.stream, c.input), c.takes) << c.name;
}

}  // namespace
