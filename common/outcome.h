// How a conversion ends, for the conversion loop and both tools, and the
// message that each end leaves.
#pragma once

#include <string_view>

// converted: every value up to the end of the data is written (for one
// value handed to a tool: it is written); refused: the tool refused a
// value or an input (an image of another size, a number too wide); and
// the first read or write that failed.
enum class Outcome { converted, refused, read_failed, write_failed };

// The message a run prints when its conversion ended so, refusal for a
// refused input; written is false when the output could not all be
// written at the end. Empty for a run that succeeded.
constexpr std::string_view message_for(Outcome outcome, bool written, std::string_view refusal) {
  if (outcome == Outcome::refused) return refusal;
  if (outcome != Outcome::converted || !written) return "No way!";
  return {};
}
