#include "failure.h"

#include <gtest/gtest.h>

namespace {

// A message is left out only where it could become part of the input.
TEST(MayBeInput, OnlyARegularInputThatStandardOutputIsOrMayBe) {
  const FileId input{1, 2, true};
  const FileId fifo{1, 2, false};
  const FileId other{1, 3, true};
  const FileId terminal{kStreamVolume, 1, false};
  const struct {
    std::string_view name;
    std::optional<FileId> output;
    std::optional<FileId> input;
    bool may_be;
  } cases[] = {
      {"the input itself", input, input, true},
      {"an output whose identity cannot be read", std::nullopt, input, true},
      {"another file", other, input, false},
      {"a terminal", terminal, input, false},
      {"no input known", other, std::nullopt, false},
      {"neither known", std::nullopt, std::nullopt, false},
      {"one FIFO as both", fifo, fifo, false},
      {"a FIFO input, an output that cannot be read", std::nullopt, fifo, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(may_be_input(c.output, c.input), c.may_be) << c.name;
  }
}

}  // namespace
