// The descriptors the process holds: only the standard streams are given,
// standard input to read, standard output and error to write.
#include <io.h>
#include <windows.h>

#include <algorithm>

#include "platform.h"

DescriptorFacts descriptor_facts(int number, const FilledStreams&) {
  DescriptorFacts d;
  d.number = number;
  d.target = number < 0 || number > 2 ? kNoFile : file_of(number);
  d.readable = number == 0;
  d.writable = number == 1 || number == 2;
  return d;
}

GivenOnFile given_on(const Target& file, const MayBeOneFile& may_be, std::span<const int> own,
                     const FilledStreams& filled) {
  GivenOnFile given;
  given.complete = true;
  for (int number = 0; number <= 2; ++number) {
    if (std::find(own.begin(), own.end(), number) != own.end()) continue;
    const DescriptorFacts d = descriptor_facts(number, filled);
    if (d.target.is == Target::Is::nothing || !may_be(d.target, file)) continue;
    given.list[given.count++] = d;
  }
  return given;
}
