// Turns a 48 x 48 XBM image into a byte list: its pixel bytes with the bit
// order of each reversed, written "0xNN," six to a line, one pixel row a
// line.
#pragma once

#include "input.h"
#include "outcome.h"
#include "output.h"

// The byte v (its bits above bit 7 ignored) with its bit order reversed.
int bit_transpose(int v);

// Reads one header line's dimension, as "%*s %*s %d" does: skips two words
// and reads a decimal number; 0 when there is none.
int getdim(Input& xbm);

// Reads the image from xbm and writes its byte list to byte_list; stops at
// the first failed read or write. Refused when the image is not 48 x 48.
Outcome xbm_to_byte_list(Input& xbm, Output& byte_list);
