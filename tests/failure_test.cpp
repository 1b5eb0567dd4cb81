/*
 * Checks may_be_input() against a table of standard output and input identities, each row giving
 * the answer expected for one pair.
 */
#include "failure.h"

#include <gtest/gtest.h>

namespace {

using Kind = FileId::Kind;

// A message is left out only where it could become part of the input.
TEST(MayBeInput, OnlyARegularInputThatStandardOutputIsOrMayBe) {
  const FileId input{1, 2, Kind::regular};
  // Has the volume and index of input, so only its kind can change the answer.
  const FileId fifo{1, 2, Kind::other};
  const FileId other{1, 3, Kind::regular};
  // Shares index 2 with input but not its volume, so comparing indexes alone would wrongly match.
  const FileId on_another_volume{4, 2, Kind::regular};
  const FileId terminal{1, 2, Kind::stream};
  // A handle whose volume Windows cannot tell.
  const FileId by_index{0, 2, Kind::regular, false};
  // Index 3 against the input's 2 rules out a match even with the volume unknown.
  const FileId other_by_index{0, 3, Kind::regular, false};
  const struct {
    std::string_view name;
    // Empty means different things on the two sides: an empty output may still be a regular input,
    // but an empty input gives false.
    std::optional<FileId> output;
    std::optional<FileId> input;
    bool may_be;
  } cases[] = {
      {"the input itself", input, input, true},
      {"an output whose identity cannot be read", std::nullopt, input, true},
      {"another file", other, input, false},
      {"the same index on another volume", on_another_volume, input, false},
      {"a terminal", terminal, input, false},
      {"no input known", other, std::nullopt, false},
      {"neither known", std::nullopt, std::nullopt, false},
      {"one FIFO as both", fifo, fifo, false},
      {"a FIFO input, an output that cannot be read", std::nullopt, fifo, false},
      {"an input that could not be identified", other, kAnyFile, true},
      {"the same, standard output unidentified", std::nullopt, kAnyFile, true},
      {"the same, a terminal", terminal, kAnyFile, false},
      {"the same, a FIFO", fifo, kAnyFile, false},
      {"the input's index, its volume unknown", by_index, input, true},
      {"another index, its volume unknown", other_by_index, input, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(may_be_input(c.output, c.input), c.may_be) << c.name;
  }
}

}  // namespace
