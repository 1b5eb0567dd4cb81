// File names as Windows holds them, in UTF-16, and as the rest of the
// programs take them, in WTF-8: UTF-8 that also carries the lone
// surrogates that Windows names may hold, so that every name goes through
// and comes back unchanged. Windows only.
#pragma once

#include <string>
#include <string_view>

// A UTF-16 name as WTF-8: pairs of surrogates as the character they
// make, a lone surrogate as if it were a character of its own.
std::string wtf8_of(const wchar_t* wide);

// The UTF-16 name that a WTF-8 one stands for. A byte that begins no
// character reads as U+FFFD, which no name from wtf8_of holds.
std::wstring wide_of(std::string_view name);
