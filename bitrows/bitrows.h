// Turns a list of hexadecimal numbers into rows of binary digits: each
// number as at least 16 digits, most significant first, six to a line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "input.h"
#include "outcome.h"
#include "output.h"

// The binary digits of n, most significant first, filled with '0' on the
// left to 16 digits; a value above 0xffff keeps all of its digits.
std::string to_bin(std::uint32_t n);

// s reversed, then filled by fill16.
std::string transpose(std::string_view s);

// s with '0' put in front until it is at least 16 characters long.
std::string fill16(std::string s);

// Reads the hex list and writes each number's digits to rows. Stops at the
// first item that is no number, or refuses one too wide for 32 bits; stops
// at the first failed read or write.
Outcome hex_list_to_rows(Input& hex_list, Output& rows);
