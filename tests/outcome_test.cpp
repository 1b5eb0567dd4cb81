#include "outcome.h"

#include <gtest/gtest.h>

namespace {

// A refusal has the tool's own message, whatever else went wrong; every
// other failure, and output lost at the end, has "No way!", without a line
// end; a complete run has none.
TEST(MessageFor, GivesEachEndItsMessage) {
  const struct {
    Outcome outcome;
    bool written;
    std::string_view message;
  } cases[] = {
      {Outcome::converted, true, ""},          {Outcome::converted, false, "No way!"},
      {Outcome::refused, true, "refused\n"},   {Outcome::refused, false, "refused\n"},
      {Outcome::read_failed, true, "No way!"}, {Outcome::write_failed, true, "No way!"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(message_for(c.outcome, c.written, "refused\n"), c.message)
        << static_cast<int>(c.outcome) << " " << c.written;
  }
}

}  // namespace
